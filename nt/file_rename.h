// Renaming an open file and giving it another hard link (FileRenameInformation,
// FileLinkInformation).
#pragma once

#include "file_object.h"

namespace qelnt {

// Carries out a rename (`link` false) or link request of `length` bytes for `file`.
NTSTATUS RenameOrLink(FileObject& file, const FILE_RENAME_INFORMATION* request, ULONG length,
                      bool link);

}  // namespace qelnt
