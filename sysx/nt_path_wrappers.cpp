// Path helpers of the support library over the NT stand-in's path calls.
#include <cstring>

#include "platform/nt_heap.h"
#include "platform/nt_path.h"
#include "platform/nt_status.h"
#include "platform/sysx_ntpath.h"

namespace {

// Upper bound on characters: inputs of this length or more are refused, and a built NT name must
// stay below it so its byte sizes fit the 16-bit UNICODE_STRING fields.
constexpr uint32_t kMaxNameCharacters = 32767;

// Folds only ASCII A to Z, so prefix tests ignore case for ASCII and match every other character
// exactly.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Reads at most the first length characters of path, so path needs no terminator; a prefix longer
// than length fails at the bounds check.
bool StartsWithNoCase(const char16_t* path, uint32_t length, const char16_t* prefix) {
  uint32_t i = 0;
  for (; prefix[i] != 0; ++i) {
    if (i >= length || Lower(path[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

uint32_t Length(const char16_t* p) {
  uint32_t n = 0;
  while (p[n] != 0) ++n;
  return n;
}

// The NT status maps to the DOS error ERROR_PATH_NOT_FOUND, and with severity 3
// QelCreateErrorCodeFromWin32 returns the library's own QEL_E_PATH_NOT_FOUND.
Result PathNotFound() { return QelCreateErrorCodeFromWin32(3, RtlNtStatusToDosError(STATUS_OBJECT_PATH_NOT_FOUND)); }

char16_t* HeapText(uint32_t characters) {
  return static_cast<char16_t*>(RtlAllocateHeap(RtlProcessHeap(), 0, characters * sizeof(char16_t)));
}
void HeapRelease(void* p) {
  if (p != nullptr) RtlFreeHeap(RtlProcessHeap(), 0, p);
}

// The full DOS path of `path` in a new heap buffer (zero-terminated), or null.
char16_t* FullPath(const char16_t* path) {
  // Starts at 261 characters; when the buffer is short the call returns the byte size it needs
  // (e.g. 600 after a 522-byte try), and the next pass allocates exactly that, four passes at
  // most.
  ULONG bytes = 261 * sizeof(char16_t);
  for (int attempt = 0; attempt < 4; ++attempt) {
    char16_t* buffer = HeapText(bytes / sizeof(char16_t));
    if (buffer == nullptr) return nullptr;
    ULONG got = RtlGetFullPathName_U(reinterpret_cast<PCWSTR>(path), bytes,
                                     reinterpret_cast<PWSTR>(buffer), nullptr);
    if (got != 0 && got < bytes) return buffer;
    HeapRelease(buffer);
    if (got == 0) return nullptr;
    bytes = got;  // grew meanwhile, or too small: the size needed
  }
  return nullptr;
}

// Builds "\??\" + drive path or "\??\UNC\" + UNC path (without its leading "\\") as an NT name.
Result LiteralNtName(const char16_t* full, UNICODE_STRING* ntName) {
  uint32_t n = Length(full);
  const char16_t* prefix = u"\\??\\";
  uint32_t skip = 0;
  if (n >= 4 && full[0] == u'\\' && full[1] == u'\\' && full[2] == u'?' && full[3] == u'\\') {
    skip = 4;  // already literal
  } else if (n >= 2 && full[0] == u'\\' && full[1] == u'\\') {
    prefix = u"\\??\\UNC\\";
    skip = 2;
  } else if (!(n >= 3 && full[1] == u':')) {
    return PathNotFound();
  }
  uint32_t prefixLength = Length(prefix);
  uint32_t total = prefixLength + n - skip;
  // At most 32766 characters keeps Length at or below 65532 bytes and MaximumLength at or below
  // 65534, both within USHORT.
  if (total > kMaxNameCharacters - 1) return PathNotFound();
  char16_t* buffer = HeapText(total + 1);
  if (buffer == nullptr) return QEL_E_OUT_OF_MEMORY;
  std::memcpy(buffer, prefix, prefixLength * sizeof(char16_t));
  std::memcpy(buffer + prefixLength, full + skip, (n - skip) * sizeof(char16_t));
  buffer[total] = 0;
  ntName->Buffer = reinterpret_cast<WCHAR*>(buffer);
  ntName->Length = static_cast<USHORT>(total * 2);
  ntName->MaximumLength = static_cast<USHORT>(total * 2 + 2);
  return QEL_OK;
}

// The full path of a path whose final component names a DOS device, keeping that component
// as a file name: the full-path rules would otherwise turn it into the device.
Result DeviceAsFile(const char16_t* path, ULONG device, UNICODE_STRING* ntName) {
  uint32_t n = Length(path);
  // RtlIsDosDeviceName_U puts the device name's byte offset in the high 16 bits; halving gives its
  // index, e.g. 8 bytes into dir\con is index 4.
  uint32_t deviceStart = (device >> 16) / 2;
  // Split off the final component; the directory part is resolved normally.
  uint32_t componentStart = deviceStart;
  uint32_t componentEnd = n;
  // Two extra units: one for the '.' added when the device name starts the path, one for the
  // terminator.
  char16_t* directory = HeapText(componentStart + 2);
  if (directory == nullptr) return QEL_E_OUT_OF_MEMORY;
  std::memcpy(directory, path, componentStart * sizeof(char16_t));
  if (componentStart == 0) directory[componentStart++] = u'.';  // relative: current directory
  directory[componentStart] = 0;
  char16_t* full = FullPath(directory);
  HeapRelease(directory);
  if (full == nullptr) return PathNotFound();
  uint32_t fullLength = Length(full);
  // Everything from the device name to the end of path is kept, so a suffix after the name stays
  // with it.
  uint32_t nameLength = componentEnd - deviceStart;
  bool separator = fullLength > 0 && full[fullLength - 1] != u'\\';
  char16_t* joined = HeapText(fullLength + 1 + nameLength + 1);
  if (joined == nullptr) {
    HeapRelease(full);
    return QEL_E_OUT_OF_MEMORY;
  }
  std::memcpy(joined, full, fullLength * sizeof(char16_t));
  uint32_t at = fullLength;
  if (separator) joined[at++] = u'\\';
  std::memcpy(joined + at, path + deviceStart, nameLength * sizeof(char16_t));
  joined[at + nameLength] = 0;
  HeapRelease(full);
  // The joined path is already full, so LiteralNtName only prefixes it and the device name
  // survives as a plain file component.
  Result r = LiteralNtName(joined, ntName);
  HeapRelease(joined);
  return r;
}

}  // namespace

uint8_t QelWinIsNtFilePath(const char16_t* path, uint32_t length) {
  if (path == nullptr) return 0;
  return StartsWithNoCase(path, length, u"\\??\\") || StartsWithNoCase(path, length, u"\\Device\\") ||
                 StartsWithNoCase(path, length, u"\\GLOBAL??\\") ||
                 StartsWithNoCase(path, length, u"\\DosDevices\\")
             ? 1
             : 0;
}

// Tries three routes in order: NT-form names are copied unchanged, DOS device names go through
// DeviceAsFile, and all else uses RtlDosPathNameToNtPathName_U.
Result QelNtdll_RtlDosPathNameToNtPathName_T_EliminateDosDevice(const char16_t* path,
                                                                UNICODE_STRING* ntName) {
  if (path == nullptr || ntName == nullptr) return QEL_E_INVALID_ARGUMENT;
  uint32_t n = Length(path);
  if (n == 0 || n >= kMaxNameCharacters) return PathNotFound();
  // Tested before the device check so an NT name is never reread under DOS rules.
  if (QelWinIsNtFilePath(path, n)) {
    return RtlCreateUnicodeString(ntName, reinterpret_cast<PCWSTR>(path)) ? QEL_OK
                                                                          : QEL_E_OUT_OF_MEMORY;
  }
  if (ULONG device = RtlIsDosDeviceName_U(reinterpret_cast<PCWSTR>(path))) {
    return DeviceAsFile(path, device, ntName);
  }
  if (!RtlDosPathNameToNtPathName_U(reinterpret_cast<PCWSTR>(path), ntName, nullptr, nullptr)) {
    return PathNotFound();
  }
  return QEL_OK;
}

// Makes a zero-terminated copy because the other entry point reads up to a terminator, which a
// UNICODE_STRING need not have; Length counts bytes, so an odd last byte is dropped.
Result QelNtdll_RtlDosPathNameToNtPathName_U_EliminateDosDevice(const UNICODE_STRING* path,
                                                                UNICODE_STRING* ntName) {
  // A null buffer passes only with zero length, and that empty name then fails as path not found.
  if (path == nullptr || ntName == nullptr || (path->Buffer == nullptr && path->Length != 0)) {
    return QEL_E_INVALID_ARGUMENT;
  }
  uint32_t n = path->Length / 2;
  char16_t* copy = HeapText(n + 1);
  if (copy == nullptr) return QEL_E_OUT_OF_MEMORY;
  for (uint32_t i = 0; i < n; ++i) {
    copy[i] = path->Buffer[i];
    if (copy[i] == 0) {  // a zero would silently cut the name short
      HeapRelease(copy);
      return QEL_E_INVALID_ARGUMENT;
    }
  }
  copy[n] = 0;
  Result r = QelNtdll_RtlDosPathNameToNtPathName_T_EliminateDosDevice(copy, ntName);
  HeapRelease(copy);
  return r;
}

Result QelProcess::GetCurrentDirectoryPath(char16_t* buffer, uint32_t capacity, uint32_t* length) {
  if (length == nullptr || (buffer == nullptr && capacity != 0)) return QEL_E_INVALID_ARGUMENT;
  // Above 0x3FFFFFFF characters, doubling would overflow the 32-bit byte count, so the size is
  // clamped.
  ULONG bytes = capacity > 0x7FFFFFFFu / 2 ? 0xFFFFFFFEu : capacity * 2;
  ULONG got = RtlGetCurrentDirectory_U(bytes, reinterpret_cast<PWSTR>(buffer));
  if (got == 0) return PathNotFound();
  // Capacity 10 gives 20 bytes; a directory needing 24 bytes reports length 12. Capacity 0 with a
  // null buffer always lands here, acting as a size query.
  if (got >= bytes) {
    *length = got / 2;  // characters needed, terminator included
    return QEL_E_BUFFER_TOO_SMALL;
  }
  *length = got / 2;
  return QEL_OK;
}
