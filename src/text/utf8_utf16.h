// Fast paths for the conversions hosts use most: UTF-8 and ISO-8859-1 to UTF-16, UTF-16 to
// UTF-8, and checked UTF-16 copies. Each gives exactly the result of the generic decoder and
// encoder pair (codecs.h), only faster (runs of ASCII go 16 at a time).
//
// Common contract: with a null `out` only counts; otherwise writes at most `capacity` elements
// and fails with 0xE0010044 when the output would pass its end. 0xE0010045 for malformed input
// and for code points no UTF-16 or UTF-8 can carry (above 0x10FFFF). `*produced` receives the
// element count on success. UTF-16 sources are little-endian bytes (no alignment needed);
// `length` counts bytes for byte sources and 16-bit units for UTF-16 sources.
#pragma once

#include <cstdint>

#include "module/result.h"

namespace qel {

[[nodiscard]] Result Utf8ToUtf16(const uint8_t* source, uint32_t length, char16_t* out,
                                 uint32_t capacity, uint32_t* produced);
[[nodiscard]] Result Utf16ToUtf8(const uint8_t* source, uint32_t units, uint8_t* out,
                                 uint32_t capacity, uint32_t* produced);
[[nodiscard]] Result Latin1ToUtf16(const uint8_t* source, uint32_t length, char16_t* out,
                                   uint32_t capacity, uint32_t* produced);
// Copies UTF-16 units (byte order swapped when `bigEndian`) after checking that every
// surrogate is paired.
[[nodiscard]] Result Utf16ToUtf16(const uint8_t* source, uint32_t units, bool bigEndian,
                                  char16_t* out, uint32_t capacity, uint32_t* produced);

}  // namespace qel
