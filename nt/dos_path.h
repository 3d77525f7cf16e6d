// DOS path forms and the full-path rules behind RtlGetFullPathName_U and the DOS-to-NT
// conversion, on counted text so that callers need no terminator.
#pragma once

#include "grow_buffer.h"
#include "platform/nt_types.h"

namespace qelnt {

// The longest path (in characters) a UNICODE_STRING can carry with its terminator.
constexpr size_t kMaxPathChars = 32766;
constexpr size_t kNoFilePart = static_cast<size_t>(-1);

enum class DosPathType {
  kUncAbsolute,      // \\server\share\x
  kDriveAbsolute,    // C:\x
  kDriveRelative,    // C:x
  kRooted,           // \x
  kRelative,         // x
  kLocalDevice,      // \\.\x or \\?\x
  kRootLocalDevice,  // \\. or \\?
};

inline bool IsSeparator(WCHAR c) { return c == '\\' || c == '/'; }

DosPathType GetDosPathType(const WCHAR* path, size_t n);
// True for the literal-name prefix "\\?\" written with backslashes only.
bool HasLiteralPrefix(const WCHAR* path, size_t n);
// RtlIsDosDeviceName_U on counted text: (offset bytes << 16) | length bytes, or 0.
ULONG DosDeviceNameOf(const WCHAR* path, size_t n);
// Replaces `out` with the current directory in DOS form. STATUS_OBJECT_PATH_NOT_FOUND when the
// working directory cannot be read or no drive holds it.
NTSTATUS GetCurrentDirectoryDos(GrowBuffer<WCHAR>& out);
// Replaces `out` with the full path of `path` (see RtlGetFullPathName_U). `filePart` receives
// the index of the final component in `out`, or kNoFilePart when it ends in a separator.
// STATUS_OBJECT_NAME_INVALID for an empty path, STATUS_NAME_TOO_LONG beyond kMaxPathChars,
// STATUS_NO_MEMORY when memory runs out.
NTSTATUS GetFullPath(const WCHAR* path, size_t n, GrowBuffer<WCHAR>& out, size_t* filePart);

}  // namespace qelnt
