// The frame the query calls on file handles share: injected faults, the class and length
// checks (in Windows' order), the handle lookup and the I/O status block.
#pragma once

#include "call_trace.h"
#include "file_object.h"
#include "platform/nt_file.h"
#include "platform/nt_status.h"

namespace qelnt {

// `minimum` is the fixed size of the requested class's record, 0 for a class not answered;
// `query(file, &written)` fills the caller's buffer.
template <class Query>
NTSTATUS RunFileQuery(TraceCall& call, HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus,
                      PVOID information, ULONG length, ULONG minimum, Query query) {
  NTSTATUS status;
  if (call.Faulted(&status)) {
    if (ioStatus != nullptr) ioStatus->u.Status = status, ioStatus->Information = 0;
    return call.Done(status);
  }
  if (minimum == 0) return call.Done(STATUS_INVALID_INFO_CLASS);
  if (length < minimum) return call.Done(STATUS_INFO_LENGTH_MISMATCH);
  if (information == nullptr || ioStatus == nullptr) return call.Done(STATUS_ACCESS_VIOLATION);
  FileRef file(fileHandle);
  ULONG written = 0;
  status = file.get() == nullptr ? file.status() : query(*file.get(), &written);
  ioStatus->u.Status = status;
  ioStatus->Information = written;
  return call.Done(status);
}

}  // namespace qelnt
