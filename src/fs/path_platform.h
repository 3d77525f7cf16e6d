// Path operations that ask the platform: full paths, absolute paths against the current
// directory, and the library's own DOS-to-NT conversion. Every one refuses a path that holds a
// zero unit or is longer than an NT name can carry (32,767 characters) with
// QEL_E_INVALID_ARGUMENT: such a path would otherwise be cut at the zero or wrap to a shorter,
// different name.
#pragma once

#include "fs/path_rules.h"
#include "platform/nt_types.h"

namespace qel {

inline constexpr uint32_t kMaxNtNameCharacters = 32767;

// QEL_E_INVALID_ARGUMENT for a path the platform cannot be handed (see above).
[[nodiscard]] Result CheckPlatformPath(PathView path);

// The full DOS path: relative, rooted and drive-relative forms resolved against the current
// directory, `.` and `..` removed. QEL_E_FULL_PATH_FAILED when the platform cannot resolve it.
[[nodiscard]] Result GetFullPath(PathView path, OutputText16& out);
// As GetFullPath, but a final component naming a DOS device stays a literal file name; the
// result is in long-path form ("\\?\C:\d\CON", "\\?\UNC\s\h\CON") when it names one.
[[nodiscard]] Result GetFullPathKeepingDeviceNames(PathView path, OutputText16& out);
// `relative` made absolute against `base` (the current directory when empty).
[[nodiscard]] Result MakeAbsolutePath(PathView relative, PathView base, OutputText16& out);
// The NT name for a DOS path, released by the caller with RtlFreeUnicodeString.
[[nodiscard]] Result ConvertDosPathToNtPath(PathView path, UNICODE_STRING* out);
// The current directory in DOS form.
[[nodiscard]] Result GetCurrentDirectory(OutputText16& out);

}  // namespace qel
