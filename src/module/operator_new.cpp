// The library's operator new and delete, linked into libqel.so only. Every allocation of the
// library goes to the process heap, so allocation failures are reported (never thrown past an interface) and tests can
// fail the Nth allocation of any operation through the NT stand-in. The version script keeps
// these definitions local to the library: hosts keep their own operator new.
#include <new>

#include "module/heap.h"

using qel::HeapAllocate;
using qel::HeapFree;

// The throwing forms must not throw on an operation path; library code uses the nothrow
// forms, and a failure here means a throwing new slipped in, which we refuse to hide.
void* operator new(std::size_t size) {
  void* p = HeapAllocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return HeapAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return HeapAllocate(size); }
void operator delete(void* p) noexcept { HeapFree(p); }
void operator delete[](void* p) noexcept { HeapFree(p); }
void operator delete(void* p, std::size_t) noexcept { HeapFree(p); }
void operator delete[](void* p, std::size_t) noexcept { HeapFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { HeapFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { HeapFree(p); }
