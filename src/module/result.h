// How library code produces failing results and turns NT statuses into results.
#pragma once

#include <qel/qel.h>

#include "platform/nt_types.h"

namespace qel {

// Every failing code the library makes goes through QEL_FAIL, so one breakpoint on
// qel::NoteFailure finds where a failure first appears. Debug builds remember the place.
Result NoteFailure(Result code, const char* file, int line);
#ifndef NDEBUG
#define QEL_FAIL(code) ::qel::NoteFailure((code), __FILE__, __LINE__)
#else
#define QEL_FAIL(code) (static_cast<Result>(code))
#endif

// Where the most recent QEL_FAIL of this thread happened (debug builds; empty otherwise).
struct FailurePlace {
  const char* file;
  int line;
  Result code;
};
FailurePlace LastFailure();

// The one mapping of NT statuses: STATUS_BUFFER_OVERFLOW is "buffer too small"; every other
// status goes through RtlNtStatusToDosError and the support library with its severity
// (successes below 0x40000000 count as informational).
[[nodiscard]] Result ResultFromNtStatus(NTSTATUS status);

// Propagates a failing result: `QEL_TRY(expr);` returns it from the enclosing function.
#define QEL_TRY(expr)                         \
  do {                                        \
    Result qelTryResult_ = (expr);            \
    if (qelTryResult_ < 0) return qelTryResult_; \
  } while (0)

}  // namespace qel
