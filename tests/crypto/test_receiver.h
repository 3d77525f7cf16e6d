// A receiver and a counting allocator for tests of creating operations: holds the delivered
// interface pointer, can fail Deliver with a chosen code, and counts live blocks so a test can
// see that a failed creation gave its memory back.
#pragma once

#include <qel/qel.h>

#include <cstdlib>

namespace qel::testing {

class TestReceiver {
 public:
  explicit TestReceiver(uint32_t version = 1, bool ownAllocator = true) {
    receiver_ = {&kTable, this, version, {ownAllocator ? &kAllocator : nullptr, this}};
  }
  const ObjectReceiver* Get() const { return &receiver_; }
  const ObjectAllocator* Allocator() const { return &receiver_.allocator; }
  template <class T>
  T* Object() const {
    return static_cast<T*>(delivered);
  }

  void* delivered = nullptr;
  Result deliverResult = QEL_OK;
  Result allocateResult = QEL_OK;  // a failing code makes Allocate fail with it
  int liveBlocks = 0;
  int allocations = 0;

 private:
  static Result Deliver(void* object, void* context) {
    auto* self = static_cast<TestReceiver*>(context);
    if (self->deliverResult < 0) return self->deliverResult;
    self->delivered = object;
    return self->deliverResult;
  }
  static Result Allocate(void** memory, uint32_t size, void* context) {
    auto* self = static_cast<TestReceiver*>(context);
    if (self->allocateResult < 0) return self->allocateResult;
    *memory = std::malloc(size);
    if (*memory == nullptr) return QEL_E_OUT_OF_MEMORY;
    ++self->liveBlocks;
    ++self->allocations;
    return QEL_OK;
  }
  static void Free(void* memory, void* context) {
    --static_cast<TestReceiver*>(context)->liveBlocks;
    std::free(memory);
  }
  static constexpr ReceiverTable kTable{1, &Deliver};
  static constexpr AllocatorTable kAllocator{1, &Free, &Allocate};

  ObjectReceiver receiver_;
};

}  // namespace qel::testing
