// ZwDuplicateObject within the current process: a second handle to the same object.
#include "call_trace.h"
#include "handle_table.h"
#include "platform/nt_object.h"
#include "platform/nt_status.h"

using namespace qelnt;

// Works only from the current process into itself. The access mask and attributes are ignored, and
// only DUPLICATE_SAME_ACCESS is accepted. DUPLICATE_CLOSE_SOURCE closes the source whatever the
// result of the duplication.
NTSTATUS ZwDuplicateObject(HANDLE sourceProcess, HANDLE sourceHandle, HANDLE targetProcess,
                           HANDLE* targetHandle, ACCESS_MASK, ULONG, ULONG options) {
  TraceCall call("ZwDuplicateObject");
  NTSTATUS status;
  if (call.Faulted(&status)) return call.Done(status);
  if (sourceProcess != NtCurrentProcess() || targetProcess != NtCurrentProcess()) {
    return call.Done(STATUS_INVALID_HANDLE);
  }
  // Takes a reference that either passes to the new handle or is released at the end.
  NtObject* object = ReferenceAnyHandle(sourceHandle);
  if (object == nullptr) return call.Done(STATUS_INVALID_HANDLE);
  status = STATUS_SUCCESS;
  if (!(options & DUPLICATE_SAME_ACCESS)) {
    status = STATUS_NOT_SUPPORTED;
  } else if (targetHandle == nullptr) {
    status = STATUS_INVALID_PARAMETER;
  } else {
    HANDLE handle = InsertHandle(object);  // takes over our reference
    if (handle == nullptr) {
      status = STATUS_INSUFFICIENT_RESOURCES;
    } else {
      *targetHandle = handle;
      // Cleared so the release below does not drop the reference the new handle now owns.
      object = nullptr;
    }
  }
  if (object != nullptr) object->Release();
  if (options & DUPLICATE_CLOSE_SOURCE) (void)ZwClose(sourceHandle);
  return call.Done(status);
}
