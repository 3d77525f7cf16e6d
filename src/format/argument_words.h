// The argument list of a format operation: consecutive 32-bit words (on i386 a va_list is
// exactly that). 64-bit integers and doubles take two words, low word first.
#pragma once

#include <cstdint>
#include <cstring>

namespace qel {

class ArgumentWords {
 public:
  explicit ArgumentWords(const void* words) : next_(static_cast<const uint8_t*>(words)) {}

  uint32_t Next32() {
    uint32_t w;
    std::memcpy(&w, next_, 4);
    next_ += 4;
    return w;
  }
  uint64_t Next64() {
    uint64_t low = Next32();
    uint64_t high = Next32();
    return low | (high << 32);
  }
  double NextDouble() {
    uint64_t bits = Next64();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  template <class T>
  const T* NextPointer() {
    return reinterpret_cast<const T*>(static_cast<uintptr_t>(Next32()));
  }

 private:
  const uint8_t* next_;
};

}  // namespace qel
