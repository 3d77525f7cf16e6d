// A block of the library heap owned by a scope: the temporary buffers of the text operations.
#pragma once

#include <cstddef>

#include "module/heap.h"
#include "module/result.h"

namespace qel {

class HeapBlock {
 public:
  HeapBlock() = default;
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  ~HeapBlock() { HeapFree(block_); }

  // Takes `bytes` bytes (at least one); 0xE0010001 when the heap refuses.
  [[nodiscard]] Result Allocate(size_t bytes) {
    HeapFree(block_);
    block_ = HeapAllocate(bytes);
    return block_ != nullptr ? QEL_OK : QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  }
  template <class T>
  T* As() const {
    return static_cast<T*>(block_);
  }

 private:
  void* block_ = nullptr;
};

}  // namespace qel
