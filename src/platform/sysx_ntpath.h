// The support library's path helpers over the NT interface: recognising NT names, converting
// DOS paths for opening files, and the process's current directory.
#pragma once

#include <qel/qel.h>
#include <stdint.h>

#include "platform/nt_types.h"
#include "platform/sysx.h"

// True when `path` (length in characters) is already an object-manager name: it begins with
// "\??\", "\Device\", "\GLOBAL??\" or "\DosDevices\" (any case).
extern "C" QEL_SYSX_API uint8_t QelWinIsNtFilePath(const char16_t* path, uint32_t length);

// Converts a zero-terminated DOS path to the NT name used to open or create it, released with
// RtlFreeUnicodeString. A final component that names a DOS device (CON, nul.txt, ...) is kept
// as a literal file name in its directory instead of redirecting to the device. An NT name is
// copied as it is. QEL_E_PATH_NOT_FOUND when the platform rejects the name,
// QEL_E_OUT_OF_MEMORY when the copy cannot be made.
extern "C" QEL_SYSX_API Result
QelNtdll_RtlDosPathNameToNtPathName_T_EliminateDosDevice(const char16_t* path,
                                                         UNICODE_STRING* ntName);
// The same for a counted path (no terminator needed); a path holding a zero unit is refused
// with QEL_E_INVALID_ARGUMENT.
extern "C" QEL_SYSX_API Result QelNtdll_RtlDosPathNameToNtPathName_U_EliminateDosDevice(
    const UNICODE_STRING* path, UNICODE_STRING* ntName);

class QEL_SYSX_API QelProcess {
 public:
  // Writes the current directory (DOS form) and a terminator into `buffer` of `capacity`
  // characters and its length without the terminator into *length. When it does not fit:
  // QEL_E_BUFFER_TOO_SMALL with the characters needed, terminator included, in *length.
  static Result GetCurrentDirectoryPath(char16_t* buffer, uint32_t capacity, uint32_t* length);
};
