// Results built from Win32 errors. The few errors callers test for by meaning arrive as the
// library's own codes; every other error keeps its number under facility 7.
#include "platform/nt_status.h"
#include "platform/sysx.h"

namespace {

struct OwnCode {
  uint32_t win32Error;
  Result result;
};

// The Win32 errors that have a library meaning. Keep this the only such table.
constexpr OwnCode kOwnCodes[] = {
    {ERROR_FILE_NOT_FOUND, QEL_E_FILE_NOT_FOUND},
    {ERROR_PATH_NOT_FOUND, QEL_E_PATH_NOT_FOUND},
    {ERROR_ACCESS_DENIED, QEL_E_ACCESS_DENIED},
    {ERROR_NOT_ENOUGH_MEMORY, QEL_E_OUT_OF_MEMORY},
    {ERROR_OUTOFMEMORY, QEL_E_OUT_OF_MEMORY},
    {ERROR_FILE_EXISTS, QEL_E_ALREADY_EXISTS},
    {ERROR_ALREADY_EXISTS, QEL_E_ALREADY_EXISTS},
};

}  // namespace

Result QelCreateErrorCodeFromWin32(uint32_t severity, uint32_t win32Error) {
  severity &= 3;
  if (win32Error == ERROR_SUCCESS && severity < 2) return QEL_OK;
  if (severity >= 2) {
    for (const OwnCode& own : kOwnCodes) {
      if (own.win32Error == win32Error) {
        // A warning keeps its warning severity; the own codes are errors.
        return severity == 3 ? own.result
                             : static_cast<Result>((static_cast<uint32_t>(own.result) &
                                                    0x3FFFFFFFu) | 0x80000000u);
      }
    }
  }
  return static_cast<Result>((severity << 30) | 0x20000000u | 0x00070000u | (win32Error & 0xFFFFu));
}
