// The call trace and fault injection of the file-system personality: each exported call makes
// one TraceCall, fills in its arguments, asks whether a test armed a fault for it, and records
// its outcome through Done.
#pragma once

#include "platform/nt_test_hooks.h"
#include "platform/nt_types.h"

namespace qelnt {

class TraceCall {
 public:
  explicit TraceCall(const char* call);
  TraceCall(const TraceCall&) = delete;
  TraceCall& operator=(const TraceCall&) = delete;

  void Access(uint32_t value) { record_.access = value; }
  void Share(uint32_t value) { record_.share = value; }
  void Disposition(uint32_t value) { record_.disposition = value; }
  void Options(uint32_t value) { record_.options = value; }
  void InfoClass(uint32_t value) { record_.infoClass = value; }
  void Length(uint32_t value) { record_.length = value; }
  // Copies a caller's name; a malformed string (null buffer, odd length) copies what is safe.
  void Name(const UNICODE_STRING* name);
  void Name(const WCHAR* text, size_t n);

  // Counts a read or write for QelNtTest_FailIoAt. Call before Faulted.
  void CountIo();
  // True when a test armed a fault that this call must take; `status` then receives it.
  bool Faulted(NTSTATUS* status);
  // Records the outcome (when tracing) and returns `status`.
  NTSTATUS Done(NTSTATUS status);

 private:
  QelNtTraceRecord record_;
  bool ioFault_ = false;
  NTSTATUS ioStatus_ = 0;
};

}  // namespace qelnt
