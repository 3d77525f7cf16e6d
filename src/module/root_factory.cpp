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

// Address of the root destroyed last; only a hint for NewRoot.
std::atomic<uintptr_t> gLastDestroyed{0};

// A host can tell a new root from the one it released only by its address, and the heap likes
// to hand the freed block straight back. When it does, take a second block while still holding
// the first, so the new root never sits where the last one was; keep the first if no second
// block is to be had.
RootObject* NewRoot() {
  void* memory = HeapAllocate(sizeof(RootObject));
  if (memory != nullptr && reinterpret_cast<uintptr_t>(memory) == gLastDestroyed.load()) {
    if (void* other = HeapAllocate(sizeof(RootObject))) {
      HeapFree(memory);
      memory = other;
    }
  }
  if (memory == nullptr) return nullptr;
  return new (memory) RootObject{&kRootObjectTable, &kFileSystemServicesTable,
                                 &kStringServicesTable, &gState};
}

void DestroyRoot(uintptr_t object) {
  gLastDestroyed.store(object);
  HeapDelete(reinterpret_cast<RootObject*>(object));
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

uint32_t SettleRetiring(uintptr_t object) {
  if (gState.count.load() == 0) {
    uintptr_t expected = object | kSlotRetiring;
    if (gState.slot.compare_exchange_strong(expected, 0)) {
      DestroyRoot(object);
      return 0;
    }
  }
  // A concurrent acquire came in: give up the retiring flag, leaving the bare object for the
  // next acquire to republish. Only this caller can clear the flag it set, so whatever carries
  // it now is ours to clear -- even a root that a concurrent request created and published
  // while this caller retired an empty slot after a failed creation (the new root inherits the
  // flag). Leaving it there would keep that root from ever being retired.
  uintptr_t current = gState.slot.load();
  while ((current & kSlotRetiring) != 0 &&
         !gState.slot.compare_exchange_strong(current, ObjectOf(current))) {
  }
  if (gState.count.load() != 0) return 1;
  return kStartRetiringAgain;
}

uint32_t ReleaseRoot(RootObject* root) {
  if (gState.count.fetch_sub(1) != 1) return 1;
  const uintptr_t object = reinterpret_cast<uintptr_t>(root);
  for (;;) {
    // Step 2: mark the object as retiring, unless someone else already handles it.
    uintptr_t seen = gState.slot.load();
    if (ObjectOf(seen) != object || (seen & kSlotRetiring)) return 1;
    if (!gState.slot.compare_exchange_strong(seen, object | kSlotRetiring)) continue;
    uint32_t outcome = SettleRetiring(object);
    if (outcome != kStartRetiringAgain) return outcome;
    std::this_thread::yield();  // the acquirer let go again: start over from step 2
  }
}

}  // namespace qel
