// The process heap over the C allocator. Each block carries a small header with its requested
// size (for RtlSizeHeap and reallocation); tests can make the Nth allocation fail.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/nt_heap.h"
#include "platform/nt_test_hooks.h"

namespace {

// 16 bytes keep the C allocator's alignment for the caller's data.
constexpr size_t kHeaderSize = 16;
int gProcessHeapTag;  // its address is the process heap handle

std::atomic<uint32_t> gAllocationCount{0};
std::atomic<uint32_t> gFailAt{0};  // allocation number (1-based, absolute) that fails, or 0
std::atomic<int32_t> gLiveBlocks{0};

// Counts one allocation attempt and says whether it is the one a test asked to fail.
bool ShouldFail() {
  uint32_t number = gAllocationCount.fetch_add(1, std::memory_order_relaxed) + 1;
  uint32_t failAt = gFailAt.load(std::memory_order_relaxed);
  if (failAt != 0 && number == failAt) {
    gFailAt.store(0, std::memory_order_relaxed);
    return true;
  }
  return false;
}

SIZE_T& StoredSize(void* header) { return *static_cast<SIZE_T*>(header); }

}  // namespace

HANDLE RtlProcessHeap(void) { return &gProcessHeapTag; }

PVOID RtlAllocateHeap(HANDLE heap, ULONG flags, SIZE_T size) {
  if (heap == nullptr || ShouldFail() || size > 0x7FFF0000u) return nullptr;
  void* header = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, size + kHeaderSize)
                                            : std::malloc(size + kHeaderSize);
  if (header == nullptr) return nullptr;
  StoredSize(header) = size;
  gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
  return static_cast<char*>(header) + kHeaderSize;
}

PVOID RtlReAllocateHeap(HANDLE heap, ULONG flags, PVOID block, SIZE_T size) {
  if (block == nullptr) return nullptr;  // Windows refuses to reallocate nothing
  if (heap == nullptr || ShouldFail() || size > 0x7FFF0000u) return nullptr;
  void* oldHeader = static_cast<char*>(block) - kHeaderSize;
  SIZE_T oldSize = StoredSize(oldHeader);
  if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
    if (size > oldSize) return nullptr;  // shrinking in place is always possible
    StoredSize(oldHeader) = size;
    return block;
  }
  void* header = std::realloc(oldHeader, size + kHeaderSize);
  if (header == nullptr) return nullptr;
  StoredSize(header) = size;
  char* data = static_cast<char*>(header) + kHeaderSize;
  if ((flags & HEAP_ZERO_MEMORY) && size > oldSize) std::memset(data + oldSize, 0, size - oldSize);
  return data;
}

BOOLEAN RtlFreeHeap(HANDLE heap, ULONG, PVOID block) {
  if (heap == nullptr) return 0;
  if (block == nullptr) return 1;
  gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(static_cast<char*>(block) - kHeaderSize);
  return 1;
}

SIZE_T RtlSizeHeap(HANDLE, ULONG, PVOID block) {
  if (block == nullptr) return static_cast<SIZE_T>(-1);
  return StoredSize(static_cast<char*>(block) - kHeaderSize);
}

void QelNtTest_FailHeapAllocationAt(uint32_t n) {
  gFailAt.store(n == 0 ? 0 : gAllocationCount.load() + n, std::memory_order_relaxed);
}

uint32_t QelNtTest_HeapAllocationCount(void) { return gAllocationCount.load(); }

int32_t QelNtTest_LiveHeapBlocks(void) { return gLiveBlocks.load(); }
