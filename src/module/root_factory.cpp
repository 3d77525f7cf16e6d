// The lock-free acquire and release protocol of the root object. `count` counts every
// outstanding reference; `slot` says which object is current and whether it may be handed out
// or is being retired. Only atomic increments, decrements and compare-and-swaps with full
// ordering are used, so GetQelObject, AddRef and Release may race from any thread.
#include <thread>

#include "module/heap.h"
#include "module/result.h"
#include "module/root_object.h"

namespace qel {

extern const QelRootObjectTable kRootObjectTable;

namespace {

RootFactoryState gState;

uintptr_t ObjectOf(uintptr_t slot) { return slot & ~kSlotFlags; }

// Steps 1-2 of acquiring: with `count` already raised, take the current object, publishing it
// if it is not. Returns 0 when there is no object; `seen` is the slot value last read.
uintptr_t TakeCurrent(uintptr_t& seen) {
  seen = gState.slot.load();
  while (ObjectOf(seen) != 0) {
    if (seen & kSlotPublished) return ObjectOf(seen);
    if (gState.slot.compare_exchange_strong(seen, seen | kSlotPublished)) return ObjectOf(seen);
  }
  return 0;
}

// Sets the published bit on an empty slot, as the protocol does when a reference is taken
// back without an object.
void PublishEmpty() {
  uintptr_t seen = gState.slot.load();
  while (!(seen & kSlotPublished) &&
         !gState.slot.compare_exchange_strong(seen, seen | kSlotPublished)) {
  }
}

RootObject* NewRoot() {
  return HeapNew<RootObject>(RootObject{&kRootObjectTable, &kFileSystemServicesTable,
                                        &kStringServicesTable, &gState});
}

}  // namespace

RootFactoryState& RootState() { return gState; }

Result AcquireRoot(RootObject** root) {
  gState.count.fetch_add(1);
  RootObject* created = nullptr;
  for (;;) {
    uintptr_t seen = 0;
    if (uintptr_t current = TakeCurrent(seen)) {
      HeapDelete(created);  // made while racing another creator, never published
      *root = reinterpret_cast<RootObject*>(current);
      return QEL_OK;
    }
    if (created == nullptr) created = NewRoot();
    if (created == nullptr) {
      PublishEmpty();
      ReleaseRoot(nullptr);
      return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    }
    uintptr_t published = reinterpret_cast<uintptr_t>(created) | kSlotPublished |
                          (seen & kSlotRetiring);
    if (gState.slot.compare_exchange_strong(seen, published)) {
      *root = created;
      return QEL_OK;
    }
  }
}

void AddRootReference() {
  gState.count.fetch_add(1);
  uintptr_t seen = 0;
  if (TakeCurrent(seen) != 0) return;
  PublishEmpty();
  gState.count.fetch_sub(1);
}

uint32_t ReleaseRoot(RootObject* root) {
  if (gState.count.fetch_sub(1) != 1) return 1;
  const uintptr_t object = reinterpret_cast<uintptr_t>(root);
  for (;;) {
    // Step 2: mark the object as retiring, unless someone else already handles it.
    uintptr_t seen = gState.slot.load();
    if (ObjectOf(seen) != object || (seen & kSlotRetiring)) return 1;
    if (!gState.slot.compare_exchange_strong(seen, object | kSlotRetiring)) continue;
    for (;;) {
      if (gState.count.load() == 0) {
        uintptr_t expected = object | kSlotRetiring;
        if (gState.slot.compare_exchange_strong(expected, 0)) {
          HeapDelete(root);
          return 0;
        }
      }
      // A concurrent acquire came in: leave the bare object for the next acquire to
      // republish.
      uintptr_t current = gState.slot.load();
      while (ObjectOf(current) == object && (current & kSlotFlags) != 0 &&
             !gState.slot.compare_exchange_strong(current, object)) {
      }
      if (gState.count.load() != 0) return 1;
      std::this_thread::yield();
      break;  // the acquirer let go again: start over from step 2
    }
  }
}

}  // namespace qel
