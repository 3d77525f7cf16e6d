// The handle table: a growable array of object pointers under one lock. A handle value is
// 0x100 + 4 * slot, so values look like Windows handles and never collide with null or the
// pseudo handles (-1, -2).
#include "handle_table.h"

#include <cstdlib>
#include <mutex>

#include "call_trace.h"
#include "platform/nt_object.h"
#include "platform/nt_status.h"

namespace qelnt {
namespace {

// A handle maps back to its slot as (value - 0x100) / 4, so handle 0x10C is slot 3.
constexpr uintptr_t kFirstHandle = 0x100;

std::mutex gHandleLock;
NtObject** gSlots = nullptr;
size_t gSlotCount = 0;
// Every slot below this index is occupied, so the search for a free slot can start here.
size_t gFreeHint = 0;

// Fails for values below 0x100 or not a multiple of four (null, -1, -2), for slots past the end,
// and for closed slots. The caller must hold gHandleLock.
bool SlotOf(HANDLE handle, size_t* slot) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value < kFirstHandle || (value & 3) != 0) return false;
  *slot = (value - kFirstHandle) / 4;
  return *slot < gSlotCount && gSlots[*slot] != nullptr;
}

}  // namespace

NTSTATUS NtObject::Wait() { return STATUS_OBJECT_TYPE_MISMATCH; }

HANDLE InsertHandle(NtObject* object) {
  std::lock_guard<std::mutex> lock(gHandleLock);
  size_t slot = gFreeHint;
  while (slot < gSlotCount && gSlots[slot] != nullptr) ++slot;
  if (slot == gSlotCount) {
    // Grows by half plus 16: 0 slots become 16, then 40, then 76.
    size_t grown = gSlotCount + gSlotCount / 2 + 16;
    auto* bigger = static_cast<NtObject**>(std::realloc(gSlots, grown * sizeof(NtObject*)));
    // Nothing has changed yet, so the caller still owns its reference.
    if (bigger == nullptr) return nullptr;
    for (size_t i = gSlotCount; i < grown; ++i) bigger[i] = nullptr;
    gSlots = bigger;
    gSlotCount = grown;
  }
  gSlots[slot] = object;
  // Counting handles lets ZwClose tell when the last one is closed.
  object->AddHandle();
  gFreeHint = slot + 1;
  return reinterpret_cast<HANDLE>(kFirstHandle + slot * 4);
}

NtObject* ReferenceHandle(HANDLE handle, NtObject::Kind kind, NTSTATUS* status) {
  std::lock_guard<std::mutex> lock(gHandleLock);
  size_t slot;
  if (!SlotOf(handle, &slot)) {
    *status = STATUS_INVALID_HANDLE;
    return nullptr;
  }
  NtObject* object = gSlots[slot];
  if (object->kind() != kind) {
    *status = STATUS_OBJECT_TYPE_MISMATCH;
    return nullptr;
  }
  object->AddRef();
  *status = STATUS_SUCCESS;
  return object;
}

NtObject* ReferenceAnyHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(gHandleLock);
  size_t slot;
  if (!SlotOf(handle, &slot)) return nullptr;
  gSlots[slot]->AddRef();
  return gSlots[slot];
}

}  // namespace qelnt

using namespace qelnt;

NTSTATUS ZwClose(HANDLE handle) {
  TraceCall call("ZwClose");
  NTSTATUS status;
  if (call.Faulted(&status)) return call.Done(status);
  NtObject* object = nullptr;
  {
    std::lock_guard<std::mutex> lock(gHandleLock);
    size_t slot;
    if (SlotOf(handle, &slot)) {
      object = gSlots[slot];
      // Clearing the slot under the lock means no other call can reference the object through this
      // handle. Cleanup and release happen after the lock is dropped.
      gSlots[slot] = nullptr;
      if (slot < gFreeHint) gFreeHint = slot;
    }
  }
  if (object == nullptr) return call.Done(STATUS_INVALID_HANDLE);
  // Only the last handle runs the cleanup. Then the table's reference goes, which frees the object
  // unless a running call still holds one.
  if (object->DropHandle()) object->OnHandleClose();
  object->Release();
  return call.Done(STATUS_SUCCESS);
}

NTSTATUS ZwWaitForSingleObject(HANDLE handle, BOOLEAN, LARGE_INTEGER*) {
  TraceCall call("ZwWaitForSingleObject");
  NTSTATUS status;
  if (call.Faulted(&status)) return call.Done(status);
  NtObject* object = nullptr;
  {
    std::lock_guard<std::mutex> lock(gHandleLock);
    size_t slot;
    if (SlotOf(handle, &slot)) {
      object = gSlots[slot];
      // Referenced under the lock so that a concurrent ZwClose cannot free the object while it
      // waits; ObjectRef drops the reference afterwards.
      object->AddRef();
    }
  }
  if (object == nullptr) return call.Done(STATUS_INVALID_HANDLE);
  ObjectRef ref(object);
  return call.Done(object->Wait());
}
