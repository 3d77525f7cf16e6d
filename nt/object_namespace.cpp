// Name resolution. Components are checked as NTFS checks them (no empty, ".", ".." or wildcard
// names, no control characters) before they become UTF-8 Linux names; "/" inside a component
// is refused because Linux would read it as a separator.
#include "object_namespace.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "drive_map.h"
#include "file_object.h"
#include "platform/nt_status.h"
#include "utf.h"

namespace qelnt {
namespace {

// Upcases each character of `p` before comparing, so `prefix` must be written in uppercase;
// `length` is set only on a match.
bool MatchesPrefix(const WCHAR* p, size_t n, const char* prefix, size_t* length) {
  size_t k = 0;
  while (prefix[k] != 0) {
    if (k >= n || UpcaseChar(p[k]) != static_cast<WCHAR>(prefix[k])) return false;
    ++k;
  }
  *length = k;
  return true;
}

// Any code below 0x20 counts as a control character.
bool IsInvalidNameChar(WCHAR c) {
  return c < 0x20 || c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' ||
         c == '?' || c == '|';
}

// Appends "/component" for each "\"-separated component of `p`.
NTSTATUS AppendComponents(const WCHAR* p, size_t n, ResolvedName& out) {
  // Each pass takes the text up to the next backslash as one component. Example: "a\b\" appends
  // "/a", then "/b", and sets trailingSeparator; "a\\b" reaches an empty component and fails, as
  // does a name that starts with a backslash.
  size_t i = 0;
  while (i < n) {
    size_t j = i;
    while (j < n && p[j] != '\\') ++j;
    size_t length = j - i;
    if (length == 0) return STATUS_OBJECT_NAME_INVALID;
    if ((length == 1 && p[i] == '.') || (length == 2 && p[i] == '.' && p[i + 1] == '.'))
      return STATUS_OBJECT_NAME_INVALID;
    // The 255 limit counts UTF-16 units, before conversion to UTF-8.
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
  // The limit applies to the whole UTF-8 path, including any directory already in `out.path`.
  if (out.path.Size() >= PATH_MAX) return STATUS_NAME_TOO_LONG;
  return STATUS_SUCCESS;
}

NTSTATUS ResolveDosDevices(const WCHAR* p, size_t n, ResolvedName& out) {
  size_t k;
  // Only "UNC" alone or followed by a backslash is refused as a network path; "UNCX" falls through
  // to the later checks.
  if (MatchesPrefix(p, n, "UNC", &k) && (n == 3 || p[3] == '\\')) return STATUS_BAD_NETWORK_PATH;
  // Drive form: a letter, a colon, then the end or a backslash, so "C:" and "C:\x" qualify and
  // "C:x" does not.
  if (n >= 2 && p[1] == ':' && (n == 2 || p[2] == '\\')) {
    if (!AppendDriveDirectory(p[0], out.path)) {
      // When no drive directory is appended, a first character that is not a letter makes the name
      // invalid; an unmapped letter means the path is not found.
      if (out.path.IsEmpty() && ((p[0] | 0x20) < 'a' || (p[0] | 0x20) > 'z'))
        return STATUS_OBJECT_NAME_INVALID;
      return STATUS_OBJECT_PATH_NOT_FOUND;
    }
    // "C:" and "C:\" name the drive directory itself; an empty result becomes "/".
    if (n <= 3) {
      if (out.path.IsEmpty() && !out.path.Append('/')) return STATUS_NO_MEMORY;
      return STATUS_SUCCESS;
    }
    return AppendComponents(p + 3, n - 3, out);
  }
  // Only exactly "NUL", in any case, is the null device; "NUL\x" falls through.
  if (MatchesPrefix(p, n, "NUL", &k) && n == 3) {
    out.nullDevice = true;
    return out.path.AppendAscii("/dev/null") ? STATUS_SUCCESS : STATUS_NO_MEMORY;
  }
  // Any other DOS-device name is unknown: with a backslash it is a missing path, without one a
  // missing name.
  for (size_t i = 0; i < n; ++i)
    if (p[i] == '\\') return STATUS_OBJECT_PATH_NOT_FOUND;
  return STATUS_OBJECT_NAME_NOT_FOUND;
}

// Both names are converted to UTF-16 and compared unit by unit after upcasing; a failed conversion
// or a different unit count counts as different.
bool SameIgnoringCase(const char* a, const char* b) {
  GrowBuffer<WCHAR> x, y;
  if (!AppendUtf16(x, a, std::strlen(a)) || !AppendUtf16(y, b, std::strlen(b)) || x.Size() != y.Size())
    return false;
  for (size_t i = 0; i < x.Size(); ++i)
    if (UpcaseChar(x[i]) != UpcaseChar(y[i])) return false;
  return true;
}

// Replaces, component by component, names that do not exist as spelled by the entry that
// matches them ignoring case (the smallest such name when Linux holds several). Stops at the
// first component that matches nothing: the rest cannot exist either.
void FoldCase(GrowBuffer<char>& path, bool includeFinal) {
  // A path that exists as spelled, or whose lstat fails for any reason other than ENOENT, is left
  // untouched.
  struct stat st;
  if (lstat(path.Data(), &st) == 0 || errno != ENOENT) return;
  GrowBuffer<char> folded, candidate;
  size_t i = 0, n = path.Size();
  while (i < n) {
    while (i < n && path[i] == '/') ++i;
    size_t j = i;
    while (j < n && path[j] != '/') ++j;
    if (j == i) break;
    bool final = j == n;
    if (!folded.Append('/') || !candidate.Assign(folded.Data(), folded.Size()) ||
        !candidate.Append(path.Data() + i, j - i))
      return;
    // A component that exists as spelled is kept, and so is the final one when includeFinal is
    // false.
    if ((final && !includeFinal) || lstat(candidate.Data(), &st) == 0) {
      if (!folded.Assign(candidate.Data(), candidate.Size())) return;
    } else {
      GrowBuffer<char> wanted, best;
      if (!wanted.Assign(path.Data() + i, j - i)) return;
      // Lists the directory built so far, which ends in the slash just appended; for the first
      // component it is the root.
      DIR* directory = opendir(folded.Size() > 1 ? folded.Data() : "/");
      if (directory == nullptr) return;
      while (struct dirent* entry = readdir(directory)) {
        // When several entries match ignoring case, strcmp keeps the bytewise smallest, so the
        // result does not depend on readdir order.
        if (SameIgnoringCase(entry->d_name, wanted.Data()) &&
            (best.IsEmpty() || std::strcmp(entry->d_name, best.Data()) < 0))
          best.Assign(entry->d_name, std::strlen(entry->d_name));
      }
      closedir(directory);
      if (best.IsEmpty() && !final) return;  // nothing below can exist: keep the path as asked
      // A final name that matches nothing is a new name in the folded directory.
      const GrowBuffer<char>& name = best.IsEmpty() ? wanted : best;
      if (!folded.Append(name.Data(), name.Size())) return;
    }
    i = j;
  }
  // Example: "/data/Foo/bar" with "/data/foo" on disk and no "bar", includeFinal true: "/data" is
  // kept, "Foo" becomes "foo", and "bar" matches nothing, so it stays as written, giving
  // "/data/foo/bar".
  if (folded.Size() > 0) path.Assign(folded.Data(), folded.Size());
}

}  // namespace

void FoldCaseOfPath(GrowBuffer<char>& path, bool includeFinal) { FoldCase(path, includeFinal); }

NTSTATUS CheckUnicodeString(const UNICODE_STRING* s) {
  if (s == nullptr) return STATUS_ACCESS_VIOLATION;
  if ((s->Length & 1) != 0 || s->Length > s->MaximumLength) return STATUS_OBJECT_NAME_INVALID;
  if (s->Length != 0 && s->Buffer == nullptr) return STATUS_ACCESS_VIOLATION;
  return STATUS_SUCCESS;
}

NTSTATUS ResolveName(HANDLE root, const WCHAR* p, size_t n, ResolvedName& out) {
  out.path.Clear();
  out.trailingSeparator = out.nullDevice = false;
  // An embedded NUL is refused because the Linux path would end at it.
  for (size_t i = 0; i < n; ++i)
    if (p[i] == 0) return STATUS_OBJECT_NAME_INVALID;
  if (root != nullptr) {
    if (n > 0 && p[0] == '\\') return STATUS_OBJECT_PATH_SYNTAX_BAD;
    FileRef directory(root);
    if (directory.get() == nullptr) return directory.status();
    // A root that is not a directory accepts only an empty name, which then names the root's own
    // file.
    if (!directory->isDirectory && n > 0) return STATUS_OBJECT_PATH_NOT_FOUND;
    if (!CopyPath(*directory.get(), out.path)) return STATUS_NO_MEMORY;
    if (out.path.Size() == 1) out.path.Clear();  // "/" + "/name" would double the separator
    NTSTATUS status = AppendComponents(p, n, out);
    // A root at "/" with an empty name leaves the path empty after the clear above, so "/" is
    // restored.
    if (status == STATUS_SUCCESS && out.path.IsEmpty() && !out.path.Append('/'))
      return STATUS_NO_MEMORY;
    return status;
  }
  if (n == 0) return STATUS_OBJECT_NAME_INVALID;
  if (p[0] != '\\') return STATUS_OBJECT_PATH_SYNTAX_BAD;
  size_t k;
  // The three prefixes are treated alike and are matched ignoring case.
  if (MatchesPrefix(p, n, "\\??\\", &k) || MatchesPrefix(p, n, "\\DOSDEVICES\\", &k) ||
      MatchesPrefix(p, n, "\\GLOBAL??\\", &k))
    return ResolveDosDevices(p + k, n - k, out);
  if (MatchesPrefix(p, n, "\\DEVICE\\", &k)) {
    // Only "NULL" exactly, in any case, names the null device; any other name under \Device is
    // unknown.
    if (n - k == 4 && MatchesPrefix(p + k, n - k, "NULL", &k)) {
      out.nullDevice = true;
      return out.path.AppendAscii("/dev/null") ? STATUS_SUCCESS : STATUS_NO_MEMORY;
    }
    return STATUS_OBJECT_NAME_NOT_FOUND;
  }
  // Other absolute names: one with a further backslash names an unknown object directory, one
  // without names an unknown object.
  for (size_t i = 1; i < n; ++i)
    if (p[i] == '\\') return STATUS_OBJECT_PATH_NOT_FOUND;
  return STATUS_OBJECT_NAME_NOT_FOUND;
}

NTSTATUS ResolveObjectAttributes(const OBJECT_ATTRIBUTES* attributes, ResolvedName& out) {
  if (attributes == nullptr || attributes->Length != sizeof(OBJECT_ATTRIBUTES))
    return STATUS_INVALID_PARAMETER;
  const UNICODE_STRING* name = attributes->ObjectName;
  // With no name, only the root is resolved; without a root either, ResolveName returns
  // STATUS_OBJECT_NAME_INVALID.
  if (name == nullptr) return ResolveName(attributes->RootDirectory, nullptr, 0, out);
  NTSTATUS status = CheckUnicodeString(name);
  if (status != STATUS_SUCCESS) return status;
  // Length is in bytes and CheckUnicodeString has ensured it is even, so halving gives the
  // character count.
  status = ResolveName(attributes->RootDirectory, name->Buffer, name->Length / 2, out);
  // Case folding runs only after a successful resolve, and never on /dev/null.
  if (status == STATUS_SUCCESS && (attributes->Attributes & OBJ_CASE_INSENSITIVE) && !out.nullDevice)
    FoldCase(out.path, true);
  return status;
}

}  // namespace qelnt
