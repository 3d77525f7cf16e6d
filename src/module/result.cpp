// Failure bookkeeping and the NT status mapping.
#include "module/result.h"

#include "platform/nt_status.h"
#include "platform/sysx.h"

namespace qel {

namespace {
// Thread-local, so each thread keeps its own last failure place; it starts with an empty file and
// code 0.
thread_local FailurePlace tLastFailure{"", 0, 0};
}  // namespace

Result NoteFailure(Result code, const char* file, int line) {
  tLastFailure = FailurePlace{file, line, code};
  return code;
}

FailurePlace LastFailure() { return tLastFailure; }

Result ResultFromNtStatus(NTSTATUS status) {
  if (status == STATUS_BUFFER_OVERFLOW) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
  uint32_t s = static_cast<uint32_t>(status);
  // Statuses below 0x40000000 count as informational (1); others use their top two bits, so
  // 0xC0000022 gives 3.
  uint32_t severity = s < 0x40000000u ? 1u : (s >> 30) & 3u;
  Result r = QelCreateErrorCodeFromWin32(severity, RtlNtStatusToDosError(status));
  // A failing mapped code goes through QEL_FAIL to be noted; a non-negative one is returned
  // unchanged.
  return r < 0 ? QEL_FAIL(r) : r;
}

}  // namespace qel
