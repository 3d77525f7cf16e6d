// Object-manager names to Linux paths: "\??\X:\a\b" is drive X's directory + "/a/b",
// "\??\UNC\..." is an unreachable network path, "\??\NUL" and "\Device\Null" the null device;
// names may also be relative to an open directory handle.
#pragma once

#include "grow_buffer.h"
#include "platform/nt_object.h"

namespace qelnt {

struct ResolvedName {
  GrowBuffer<char> path;           // the Linux path (absolute)
  bool trailingSeparator = false;  // the name ended in "\" (only a directory may)
  bool nullDevice = false;
};

// Checks a caller's UNICODE_STRING: STATUS_ACCESS_VIOLATION for a null record or a null buffer
// with a length, STATUS_OBJECT_NAME_INVALID for an odd length or one above MaximumLength.
NTSTATUS CheckUnicodeString(const UNICODE_STRING* string);
// Resolves the name of OBJECT_ATTRIBUTES. With OBJ_CASE_INSENSITIVE a component that does not
// exist as spelled is matched against its directory ignoring case, as NTFS matches names. Statuses as Windows gives them for bad names:
// STATUS_INVALID_PARAMETER (null record or wrong Length), STATUS_OBJECT_NAME_INVALID,
// STATUS_OBJECT_PATH_SYNTAX_BAD (a relative name without root, an absolute one with a root),
// STATUS_OBJECT_PATH_NOT_FOUND (unmapped drive, unknown object directory),
// STATUS_OBJECT_NAME_NOT_FOUND (unknown device), STATUS_BAD_NETWORK_PATH (UNC),
// STATUS_INVALID_HANDLE / STATUS_OBJECT_TYPE_MISMATCH (bad root handle).
NTSTATUS ResolveObjectAttributes(const OBJECT_ATTRIBUTES* attributes, ResolvedName& out);
// Spells an existing path's components as the directory entries that match them ignoring case
// (the final one only with `includeFinal`); a path that exists as given stays as it is.
void FoldCaseOfPath(GrowBuffer<char>& path, bool includeFinal);
// The same for a counted name and an optional root directory handle (exact case).
NTSTATUS ResolveName(HANDLE root, const WCHAR* name, size_t n, ResolvedName& out);

}  // namespace qelnt
