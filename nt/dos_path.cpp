// Full DOS paths: the form decides the base (current directory, its drive root, a drive root,
// a UNC share or a device prefix), then the components are appended with "." and ".." resolved
// and trailing dots and spaces trimmed as Windows trims them.
#include "dos_path.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "drive_map.h"
#include "platform/nt_path.h"
#include "platform/nt_status.h"
#include "utf.h"

namespace qelnt {

// "\\.\x" and "\\?\x" are local device paths, and "\\." alone is a root local device. "\\srv\x" is
// UNC, "\x" is rooted, "C:\x" is drive absolute and "C:x" is drive relative. Either slash counts
// as a separator.
DosPathType GetDosPathType(const WCHAR* p, size_t n) {
  if (n == 0) return DosPathType::kRelative;
  if (IsSeparator(p[0])) {
    if (n > 1 && IsSeparator(p[1])) {
      // "\\.x" falls through to UNC because its fourth character is not a separator.
      if (n > 2 && (p[2] == '.' || p[2] == '?')) {
        if (n > 3 && IsSeparator(p[3])) return DosPathType::kLocalDevice;
        if (n == 3) return DosPathType::kRootLocalDevice;
      }
      return DosPathType::kUncAbsolute;
    }
    return DosPathType::kRooted;
  }
  if (n > 1 && p[1] == ':')
    return n > 2 && IsSeparator(p[2]) ? DosPathType::kDriveAbsolute : DosPathType::kDriveRelative;
  return DosPathType::kRelative;
}

bool HasLiteralPrefix(const WCHAR* p, size_t n) {
  // Only backslashes form the literal prefix: "//?/" is a local device path but not a literal one.
  return n >= 4 && p[0] == '\\' && p[1] == '\\' && p[2] == '?' && p[3] == '\\';
}

ULONG DosDeviceNameOf(const WCHAR* p, size_t n) {
  DosPathType type = GetDosPathType(p, n);
  if (type == DosPathType::kUncAbsolute || type == DosPathType::kLocalDevice ||
      type == DosPathType::kRootLocalDevice)
    return 0;
  size_t end = n;
  if (end > 2 && p[end - 1] == ':') --end;  // "COM1:" (but not the colon of "C:")
  if (end == 0 || IsSeparator(p[end - 1])) return 0;
  size_t start = end;
  while (start > 0 && !IsSeparator(p[start - 1])) --start;
  // For "C:nul", the name starts after the drive colon.
  if (start == 0 && end >= 2 && p[1] == ':') start = 2;
  size_t nameEnd = start;
  while (nameEnd < end && p[nameEnd] != '.' && p[nameEnd] != ':') ++nameEnd;
  while (nameEnd > start && p[nameEnd - 1] == ' ') --nameEnd;
  // Anything after the first dot or colon, and any spaces before it, is ignored: "nul  .txt" still
  // names NUL.
  size_t length = nameEnd - start;
  if (length != 3 && length != 4) return 0;
  WCHAR upper[4];
  for (size_t i = 0; i < length; ++i) upper[i] = UpcaseChar(p[start + i]);
  auto is = [&](const char* name) {
    for (size_t i = 0; i < 3; ++i)
      if (upper[i] != static_cast<WCHAR>(name[i])) return false;
    return true;
  };
  bool device = length == 3 ? is("CON") || is("PRN") || is("AUX") || is("NUL")
                            : (is("COM") || is("LPT")) && upper[3] >= '1' && upper[3] <= '9';
  if (!device) return 0;
  // The name's byte offset goes in the high word and its byte length in the low word. In
  // "C:\dir\com1.txt" the name starts at character 7, giving 0x000E0008.
  return static_cast<ULONG>(((start * 2) << 16) | (length * 2));
}

NTSTATUS GetCurrentDirectoryDos(GrowBuffer<WCHAR>& out) {
  GrowBuffer<char> linux;
  // Tries buffers of 256, 512 and so on up to 65536 characters, growing only while getcwd reports
  // ERANGE.
  for (size_t size = 256; size <= 65536; size *= 2) {
    if (!linux.Reserve(size)) return STATUS_NO_MEMORY;
    if (getcwd(linux.Data(), size) != nullptr) {
      out.Clear();
      // The Linux directory is translated to its DOS form; a directory with no DOS form reports
      // path not found.
      if (!AppendDosFormOfLinuxPath(linux.Data(), out)) return STATUS_OBJECT_PATH_NOT_FOUND;
      return STATUS_SUCCESS;
    }
    if (errno != ERANGE) break;
  }
  return STATUS_OBJECT_PATH_NOT_FOUND;
}

namespace {

// Characters of `out` that ".." never removes: "C:\", "\\server\share", "\\.\".
size_t RootLengthOf(const GrowBuffer<WCHAR>& path) {
  const WCHAR* p = path.Data();
  size_t n = path.Size();
  if (n >= 3 && p[1] == ':') return 3;
  // "\\srv\sh\dir" gives 8, the length of "\\srv\sh". A path with no recognized root counts as all
  // root, so ".." leaves it unchanged.
  if (n >= 2 && p[0] == '\\' && p[1] == '\\') {
    if (n >= 4 && (p[2] == '.' || p[2] == '?') && p[3] == '\\') return 4;
    size_t i = 2;
    while (i < n && p[i] != '\\') ++i;
    if (i < n) ++i;
    while (i < n && p[i] != '\\') ++i;
    return i;
  }
  return n;
}

// Removes the last component and the separator before it, never cutting into the root: "C:\a\b"
// becomes "C:\a", and "C:\a" becomes "C:\".
void RemoveLastComponent(GrowBuffer<WCHAR>& out, size_t rootLength) {
  while (out.Size() > rootLength && out.Last() != '\\') out.Truncate(out.Size() - 1);
  while (out.Size() > rootLength && out.Last() == '\\') out.Truncate(out.Size() - 1);
}

// Appends the components of `rest` to `out`, which holds a root and possibly directories.
// Literal ("\\?\") paths keep trailing dots and spaces, which name files literally there; their
// separators are still canonical, so a rooted path completed with a drive root ("C:\" + "\x")
// or a Linux-style path stays a valid name.
bool AppendComponents(GrowBuffer<WCHAR>& out, size_t rootLength, const WCHAR* rest, size_t n,
                      bool literal) {
  auto separator = [](WCHAR c) { return IsSeparator(c); };
  size_t i = 0;
  while (i < n) {
    if (separator(rest[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && !separator(rest[j])) ++j;
    size_t length = j - i;
    bool isFinal = j == n;
    const WCHAR* name = rest + i;
    i = j;
    // "." is dropped, and ".." at the root stays at the root.
    if (length == 1 && name[0] == '.') continue;
    if (length == 2 && name[0] == '.' && name[1] == '.') {
      RemoveLastComponent(out, rootLength);
      continue;
    }
    if (!literal) {
      // The final component loses every trailing dot and space, so "x. ." becomes "x". An inner
      // component loses one trailing dot unless it ends in "..", so "a.\b" becomes "a\b".
      if (isFinal) {
        while (length > 0 && (name[length - 1] == '.' || name[length - 1] == ' ')) --length;
      } else if (length >= 2 && name[length - 1] == '.' && name[length - 2] != '.') {
        --length;
      }
    }
    if (out.Size() > 0 && out.Last() != '\\' && !out.Append('\\')) return false;
    if (!out.Append(name, length)) return false;
  }
  // A trailing separator in the input keeps one on the output, so "C:\x\" stays a directory path
  // with no file part.
  if (n > 0 && separator(rest[n - 1]) && out.Last() != '\\')
    return out.Append('\\');
  return true;
}

}  // namespace

NTSTATUS GetFullPath(const WCHAR* p, size_t n, GrowBuffer<WCHAR>& out, size_t* filePart) {
  out.Clear();
  *filePart = kNoFilePart;
  if (n == 0) return STATUS_OBJECT_NAME_INVALID;
  if (n > kMaxPathChars) return STATUS_NAME_TOO_LONG;
  // A device name in any path but a UNC or device path becomes "\\.\" plus the bare name:
  // "C:\a\con.txt" gives "\\.\con". The shift by 17 turns the byte offset into characters.
  if (ULONG device = DosDeviceNameOf(p, n)) {
    if (!out.AppendAscii("\\\\.\\") || !out.Append(p + (device >> 17), (device & 0xFFFF) / 2))
      return STATUS_NO_MEMORY;
    *filePart = 4;
    return STATUS_SUCCESS;
  }
  size_t rootLength = 0;
  size_t restStart = 0;
  bool literal = false;
  NTSTATUS status = STATUS_SUCCESS;
  switch (GetDosPathType(p, n)) {
    case DosPathType::kUncAbsolute: {
      size_t i = 2;
      if (!out.AppendAscii("\\\\")) return STATUS_NO_MEMORY;
      while (i < n && !IsSeparator(p[i]) && out.Append(p[i])) ++i;
      if (i < n) {
        ++i;
        if (!out.Append('\\')) return STATUS_NO_MEMORY;
        while (i < n && !IsSeparator(p[i]) && out.Append(p[i])) ++i;
      }
      rootLength = out.Size();
      restStart = i;
      break;
    }
    case DosPathType::kLocalDevice:
    case DosPathType::kRootLocalDevice: {
      literal = HasLiteralPrefix(p, n);
      // The prefix keeps its '.' or '?' and turns both of its separators into backslashes.
      WCHAR prefix[4] = {'\\', '\\', p[2], '\\'};
      if (!out.Append(prefix, 4)) return STATUS_NO_MEMORY;
      rootLength = 4;
      restStart = n > 4 ? 4 : n;
      break;
    }
    case DosPathType::kDriveAbsolute: {
      WCHAR root[3] = {p[0], ':', '\\'};
      if (!out.Append(root, 3)) return STATUS_NO_MEMORY;
      rootLength = 3;
      restStart = 3;
      break;
    }
    case DosPathType::kDriveRelative: {
      status = GetCurrentDirectoryDos(out);
      // A drive other than the current directory's, or an unreadable current directory, resolves
      // against that drive's root. With "D:\w" current, "C:x" gives "C:\x".
      if (status != STATUS_SUCCESS || UpcaseChar(out[0]) != UpcaseChar(p[0])) {
        WCHAR root[3] = {p[0], ':', '\\'};
        if (!out.Assign(root, 3)) return STATUS_NO_MEMORY;
      }
      rootLength = 3;
      // The rest starts right after "C:", so everything after the colon is appended.
      restStart = 2;
      break;
    }
    case DosPathType::kRooted:
    case DosPathType::kRelative: {
      bool rooted = IsSeparator(p[0]);
      status = GetCurrentDirectoryDos(out);
      if (status != STATUS_SUCCESS) return status;
      rootLength = RootLengthOf(out);
      // A rooted path keeps only the current directory's root: with "C:\w\x" current, "\y" gives
      // "C:\y".
      if (rooted) out.Truncate(rootLength);
      restStart = rooted ? 1 : 0;
      break;
    }
  }
  if (!AppendComponents(out, rootLength, p + restStart, n - restStart, literal))
    return STATUS_NO_MEMORY;
  // Trailing dots and spaces go from whatever component ends the path once "." and ".." are
  // resolved ("a \." is "a"), so a full path is its own full path.
  if (!literal && out.Last() != '\\') {
    // Trimming never cuts into the root.
    while (out.Size() > rootLength && (out.Last() == '.' || out.Last() == ' '))
      out.Truncate(out.Size() - 1);
  }
  // The limit also applies to the expanded path, so a short relative name can fail under a long
  // current directory.
  if (out.Size() > kMaxPathChars) return STATUS_NAME_TOO_LONG;
  // The file part is the index where the last component starts; a path ending in a separator has
  // none.
  if (out.Last() != '\\') {
    size_t i = out.Size();
    while (i > 0 && out[i - 1] != '\\') --i;
    *filePart = i;
  }
  return STATUS_SUCCESS;
}

}  // namespace qelnt

ULONG RtlGetFullPathName_U(PCWSTR fileName, ULONG bufferBytes, PWSTR buffer, PWSTR* filePart) {
  if (filePart != nullptr) *filePart = nullptr;
  if (fileName == nullptr) return 0;
  size_t n = qelnt::BoundedLength(fileName, qelnt::kMaxPathChars);
  qelnt::GrowBuffer<WCHAR> full;
  size_t part = qelnt::kNoFilePart;
  if (n == 0 || qelnt::GetFullPath(fileName, n, full, &part) != STATUS_SUCCESS) return 0;
  // Bytes including the terminator: "C:\a" needs 10.
  size_t needed = (full.Size() + 1) * 2;
  // A missing or short buffer gets the needed byte count with the terminator. Success returns the
  // count without it (10 against 8 here), so a caller can tell the two apart.
  if (buffer == nullptr || bufferBytes < needed) return static_cast<ULONG>(needed);
  std::memcpy(buffer, full.Data(), needed);
  // filePart points into the caller's own buffer.
  if (filePart != nullptr && part != qelnt::kNoFilePart) *filePart = buffer + part;
  return static_cast<ULONG>(needed - 2);
}

ULONG RtlIsDosDeviceName_U(PCWSTR path) {
  if (path == nullptr) return 0;
  size_t n = qelnt::BoundedLength(path, qelnt::kMaxPathChars);
  // A name longer than kMaxPathChars is never a device name.
  if (n > qelnt::kMaxPathChars) return 0;
  return qelnt::DosDeviceNameOf(path, n);
}

ULONG RtlGetCurrentDirectory_U(ULONG bufferBytes, PWSTR buffer) {
  qelnt::GrowBuffer<WCHAR> current;
  if (qelnt::GetCurrentDirectoryDos(current) != STATUS_SUCCESS) return 0;
  size_t needed = (current.Size() + 1) * 2;
  // Uses the same size convention as RtlGetFullPathName_U: needed bytes with the terminator on
  // shortfall, bytes without it on success.
  if (buffer == nullptr || bufferBytes < needed) return static_cast<ULONG>(needed);
  std::memcpy(buffer, current.Data(), needed);
  return static_cast<ULONG>(needed - 2);
}
