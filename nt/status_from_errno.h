// Linux errors as the NTSTATUS values Windows reports for the same situations.
#pragma once

#include "platform/nt_types.h"

namespace qelnt {

// The status for errno value `error`. ENOENT gives STATUS_OBJECT_NAME_NOT_FOUND; callers that
// can tell a missing directory from a missing file use StatusForMissing instead.
NTSTATUS StatusFromErrno(int error);
// STATUS_OBJECT_NAME_NOT_FOUND when the directory that would hold `path` exists, else
// STATUS_OBJECT_PATH_NOT_FOUND.
NTSTATUS StatusForMissing(const char* path);

}  // namespace qelnt
