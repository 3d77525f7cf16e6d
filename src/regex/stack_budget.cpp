// The stack left on the calling thread, from the thread's stack bounds (read once per thread,
// since reading them can be slow for the main thread).
#include "regex/stack_budget.h"

#include <pthread.h>

namespace qel::regex {

namespace {

// Room kept for PCRE's own non-recursive frames, the library's and the host's frames that
// follow, and signal handlers.
constexpr uintptr_t kReserve = 96 * 1024;

thread_local uintptr_t tStackLow = 0;

uintptr_t StackLow() {
  if (tStackLow != 0) return tStackLow;
  pthread_attr_t attributes;
  void* address = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    if (pthread_attr_getstack(&attributes, &address, &size) != 0) address = nullptr;
    pthread_attr_destroy(&attributes);
  }
  // Unknown bounds: assume a modest 256 KiB below the current frame.
  tStackLow = address != nullptr
                  ? reinterpret_cast<uintptr_t>(address)
                  : reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - 256 * 1024;
  return tStackLow;
}

}  // namespace

uint32_t RecursionLimitForThisThread(uint32_t frameSize) {
  const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const uintptr_t low = StackLow();
  const uintptr_t left = here > low ? here - low : 0;
  if (left <= kReserve || frameSize == 0) return 1;
  // Frames are counted a quarter larger than PCRE says, for the calls between recursions.
  const uintptr_t perFrame = frameSize + frameSize / 4;
  const uintptr_t limit = (left - kReserve) / perFrame;
  return limit == 0 ? 1 : static_cast<uint32_t>(limit > UINT32_MAX ? UINT32_MAX : limit);
}

}  // namespace qel::regex
