// A read-only string view {pointer, length in units}. A length of 0xFFFFFFFF means the text
// runs up to its terminating zero; a null pointer with that length is the empty view.
#pragma once

#include <cstdint>

namespace qel {

inline constexpr uint32_t kZeroTerminated = 0xFFFFFFFFu;

template <class Char>
struct BasicStringView {
  const Char* pointer = nullptr;
  uint32_t length = 0;

  // The length in units, measuring a zero-terminated text; 0 for the empty view.
  uint32_t Size() const {
    if (length != kZeroTerminated) return pointer == nullptr ? 0 : length;
    if (pointer == nullptr) return 0;
    uint32_t n = 0;
    while (pointer[n] != 0) ++n;
    return n;
  }
};

using StringView = BasicStringView<char16_t>;
using NarrowStringView = BasicStringView<char>;

}  // namespace qel
