// Drive letters of the object namespace: each maps to a Linux directory ("\??\C:" is "/" unless
// a test maps it elsewhere).
#pragma once

#include "grow_buffer.h"
#include "platform/nt_types.h"

namespace qelnt {

// Appends drive `letter`'s Linux directory without a trailing "/" (the root "/" appends
// nothing). False when the letter is not mapped or memory runs out.
bool AppendDriveDirectory(WCHAR letter, GrowBuffer<char>& out);
// The drive whose directory holds the absolute Linux `path` (the deepest one when several do),
// with the length of that directory's part of `path` in `prefixLength`. 0 when none does.
WCHAR DriveOfLinuxPath(const char* path, size_t* prefixLength);
// Appends the DOS form of an absolute Linux path ("/tmp/x" -> "C:\tmp\x", the drive's own
// directory -> "C:\"). False when no drive holds it or memory runs out.
bool AppendDosFormOfLinuxPath(const char* path, GrowBuffer<WCHAR>& out);

}  // namespace qelnt
