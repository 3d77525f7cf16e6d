// The support library (libnvlsysx.so) as the library calls it: start and stop, the
// environment, and result codes built from Win32 errors. Later subsystems add their pieces
// (heap strings, digests, compression contexts, threads, NT wrappers) in headers of their own.
#pragma once

#include <qel/qel.h>
#include <stdint.h>

#define QEL_SYSX_API __attribute__((visibility("default")))

// Starts the support library. Negative on failure. Balanced by InternalDestroyQelSysDll.
extern "C" QEL_SYSX_API Result InternalInitializeQelSysDll();
// Stops it again; safe to call once per successful start.
extern "C" QEL_SYSX_API Result InternalDestroyQelSysDll();

// The process environment the support library keeps (operating-system facts, page size).
class QEL_SYSX_API QelEnvironment {
 public:
  // Reads the environment once. Negative on failure.
  static Result InitializeEnvironment();
  // Forgets it; the next InitializeEnvironment reads it again.
  static void DestroyEnvironment();
  // True between a successful InitializeEnvironment and DestroyEnvironment.
  static bool IsInitialized();
  // Memory page size (4096 on the platforms qel targets).
  static uint32_t GetPageSize();
};

// Builds a result from a severity (0 success, 1 informational, 2 warning, 3 error) and a
// Win32 error. Errors the library gives a meaning of its own come out as its own codes
// (2 file not found, 3 path not found, 5 access denied, 80 and 183 already exists, 8 and 14
// out of memory); any other error e with severity s gives
// (s << 30) | 0x20000000 | 0x00070000 | (e & 0xFFFF). Error 0 with severity 0 or 1 gives 0.
// Severities 2 and 3 always give negative codes.
extern "C" QEL_SYSX_API Result QelCreateErrorCodeFromWin32(uint32_t severity, uint32_t win32Error);
