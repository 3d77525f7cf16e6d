// The shared Cast and object memory helpers.
#include "module/object_model.h"

#include "module/heap.h"

namespace qel {

void* CastAmong(const InterfaceOffer* offers, size_t count, uint32_t id, uint32_t version,
                uint32_t* maxVersion) {
  for (size_t i = 0; i < count; ++i) {
    if (offers[i].id != id) continue;
    // The maximum is reported even when the version is refused, so a caller can learn it
    // by asking for 0xFFFFFFFF.
    if (maxVersion != nullptr) *maxVersion = offers[i].maxVersion;
    return version <= offers[i].maxVersion ? offers[i].pointer : nullptr;
  }
  if (maxVersion != nullptr) *maxVersion = 0;
  return nullptr;
}

Result AllocateObjectMemory(const ObjectAllocator* allocator, uint32_t size, void** memory) {
  if (allocator != nullptr && allocator->table != nullptr) {
    void* block = nullptr;
    Result r = allocator->table->Allocate(&block, size, allocator->context);
    if (r < 0) return r;  // the allocator's own code, unchanged
    if (block == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    *memory = block;
    return QEL_OK;
  }
  void* block = HeapAllocate(size);
  if (block == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  *memory = block;
  return QEL_OK;
}

void FreeObjectMemory(const ObjectAllocator* allocator, void* memory) {
  if (allocator != nullptr && allocator->table != nullptr) {
    allocator->table->Free(memory, allocator->context);
  } else {
    HeapFree(memory);
  }
}

}  // namespace qel
