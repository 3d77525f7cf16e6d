// The library heap: the process heap of the platform. Library code allocates through these
// (or through the non-throwing operator new, which libqel.so routes here), never by throwing.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "platform/nt_heap.h"

namespace qel {

// Null on failure.
inline void* HeapAllocate(size_t size) {
  return RtlAllocateHeap(RtlProcessHeap(), 0, static_cast<SIZE_T>(size == 0 ? 1 : size));
}
inline void HeapFree(void* block) {
  if (block != nullptr) RtlFreeHeap(RtlProcessHeap(), 0, block);
}

// Constructs a T on the library heap; null when memory runs out.
template <class T, class... Args>
T* HeapNew(Args&&... args) {
  void* memory = HeapAllocate(sizeof(T));
  return memory == nullptr ? nullptr : new (memory) T(std::forward<Args>(args)...);
}
template <class T>
void HeapDelete(T* object) {
  if (object == nullptr) return;
  object->~T();
  HeapFree(object);
}

}  // namespace qel
