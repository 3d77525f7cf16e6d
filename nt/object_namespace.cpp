// Name resolution. Components are checked as NTFS checks them (no empty, ".", ".." or wildcard
// names, no control characters) before they become UTF-8 Linux names; "/" inside a component
// is refused because Linux would read it as a separator.
#include "object_namespace.h"

#include <climits>

#include "drive_map.h"
#include "file_object.h"
#include "platform/nt_status.h"
#include "utf.h"

namespace qelnt {
namespace {

bool MatchesPrefix(const WCHAR* p, size_t n, const char* prefix, size_t* length) {
  size_t k = 0;
  while (prefix[k] != 0) {
    if (k >= n || UpcaseChar(p[k]) != static_cast<WCHAR>(prefix[k])) return false;
    ++k;
  }
  *length = k;
  return true;
}

bool IsInvalidNameChar(WCHAR c) {
  return c < 0x20 || c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' ||
         c == '?' || c == '|';
}

// Appends "/component" for each "\"-separated component of `p`.
NTSTATUS AppendComponents(const WCHAR* p, size_t n, ResolvedName& out) {
  size_t i = 0;
  while (i < n) {
    size_t j = i;
    while (j < n && p[j] != '\\') ++j;
    size_t length = j - i;
    if (length == 0) return STATUS_OBJECT_NAME_INVALID;
    if ((length == 1 && p[i] == '.') || (length == 2 && p[i] == '.' && p[i + 1] == '.'))
      return STATUS_OBJECT_NAME_INVALID;
    if (length > 255) return STATUS_OBJECT_NAME_INVALID;
    for (size_t k = i; k < j; ++k)
      if (IsInvalidNameChar(p[k])) return STATUS_OBJECT_NAME_INVALID;
    if (!out.path.Append('/')) return STATUS_NO_MEMORY;
    if (!AppendUtf8(out.path, p + i, length)) return STATUS_OBJECT_NAME_INVALID;
    if (j == n) break;
    if (j == n - 1) {  // one trailing separator: the name asks for a directory
      out.trailingSeparator = true;
      break;
    }
    i = j + 1;
  }
  if (out.path.Size() >= PATH_MAX) return STATUS_NAME_TOO_LONG;
  return STATUS_SUCCESS;
}

NTSTATUS ResolveDosDevices(const WCHAR* p, size_t n, ResolvedName& out) {
  size_t k;
  if (MatchesPrefix(p, n, "UNC", &k) && (n == 3 || p[3] == '\\')) return STATUS_BAD_NETWORK_PATH;
  if (n >= 2 && p[1] == ':' && (n == 2 || p[2] == '\\')) {
    if (!AppendDriveDirectory(p[0], out.path)) {
      if (out.path.IsEmpty() && ((p[0] | 0x20) < 'a' || (p[0] | 0x20) > 'z'))
        return STATUS_OBJECT_NAME_INVALID;
      return STATUS_OBJECT_PATH_NOT_FOUND;
    }
    if (n <= 3) {
      if (out.path.IsEmpty() && !out.path.Append('/')) return STATUS_NO_MEMORY;
      return STATUS_SUCCESS;
    }
    return AppendComponents(p + 3, n - 3, out);
  }
  if (MatchesPrefix(p, n, "NUL", &k) && n == 3) {
    out.nullDevice = true;
    return out.path.AppendAscii("/dev/null") ? STATUS_SUCCESS : STATUS_NO_MEMORY;
  }
  for (size_t i = 0; i < n; ++i)
    if (p[i] == '\\') return STATUS_OBJECT_PATH_NOT_FOUND;
  return STATUS_OBJECT_NAME_NOT_FOUND;
}

}  // namespace

NTSTATUS CheckUnicodeString(const UNICODE_STRING* s) {
  if (s == nullptr) return STATUS_ACCESS_VIOLATION;
  if ((s->Length & 1) != 0 || s->Length > s->MaximumLength) return STATUS_OBJECT_NAME_INVALID;
  if (s->Length != 0 && s->Buffer == nullptr) return STATUS_ACCESS_VIOLATION;
  return STATUS_SUCCESS;
}

NTSTATUS ResolveName(HANDLE root, const WCHAR* p, size_t n, ResolvedName& out) {
  out.path.Clear();
  out.trailingSeparator = out.nullDevice = false;
  for (size_t i = 0; i < n; ++i)
    if (p[i] == 0) return STATUS_OBJECT_NAME_INVALID;
  if (root != nullptr) {
    if (n > 0 && p[0] == '\\') return STATUS_OBJECT_PATH_SYNTAX_BAD;
    FileRef directory(root);
    if (directory.get() == nullptr) return directory.status();
    if (!directory->isDirectory && n > 0) return STATUS_OBJECT_PATH_NOT_FOUND;
    if (!CopyPath(*directory.get(), out.path)) return STATUS_NO_MEMORY;
    if (out.path.Size() == 1) out.path.Clear();  // "/" + "/name" would double the separator
    NTSTATUS status = AppendComponents(p, n, out);
    if (status == STATUS_SUCCESS && out.path.IsEmpty() && !out.path.Append('/'))
      return STATUS_NO_MEMORY;
    return status;
  }
  if (n == 0) return STATUS_OBJECT_NAME_INVALID;
  if (p[0] != '\\') return STATUS_OBJECT_PATH_SYNTAX_BAD;
  size_t k;
  if (MatchesPrefix(p, n, "\\??\\", &k) || MatchesPrefix(p, n, "\\DOSDEVICES\\", &k) ||
      MatchesPrefix(p, n, "\\GLOBAL??\\", &k))
    return ResolveDosDevices(p + k, n - k, out);
  if (MatchesPrefix(p, n, "\\DEVICE\\", &k)) {
    if (n - k == 4 && MatchesPrefix(p + k, n - k, "NULL", &k)) {
      out.nullDevice = true;
      return out.path.AppendAscii("/dev/null") ? STATUS_SUCCESS : STATUS_NO_MEMORY;
    }
    return STATUS_OBJECT_NAME_NOT_FOUND;
  }
  for (size_t i = 1; i < n; ++i)
    if (p[i] == '\\') return STATUS_OBJECT_PATH_NOT_FOUND;
  return STATUS_OBJECT_NAME_NOT_FOUND;
}

NTSTATUS ResolveObjectAttributes(const OBJECT_ATTRIBUTES* attributes, ResolvedName& out) {
  if (attributes == nullptr || attributes->Length != sizeof(OBJECT_ATTRIBUTES))
    return STATUS_INVALID_PARAMETER;
  const UNICODE_STRING* name = attributes->ObjectName;
  if (name == nullptr) return ResolveName(attributes->RootDirectory, nullptr, 0, out);
  NTSTATUS status = CheckUnicodeString(name);
  if (status != STATUS_SUCCESS) return status;
  return ResolveName(attributes->RootDirectory, name->Buffer, name->Length / 2, out);
}

}  // namespace qelnt
