// Integer and floating-point parsers over counted 8-bit or UTF-16 text. Stop positions, when
// asked for, point into the text; see each declaration for when they are written.
#pragma once

#include <cstdint>

#include "module/result.h"

namespace qel {

// An unsigned 64-bit number in `base` (0: 16 with a leading 0x/0X when length >= 3, else 10;
// 16: a leading 0x/0X is skipped when length > 2). A leading `-` is refused (stop at the text,
// 0xE0010002, value untouched). Length 0 gives 0. The loop ends at the first character that
// is no digit of the base or whose step would pass 2^64 - 1 (tested exactly); then the value
// so far is stored and, when `stop` is given, it points at that character and the result is
// 0xE0010002 (0 without `stop`). All characters consumed (or none given): 0, *stop null.
template <class Char>
[[nodiscard]] Result ParseUnsigned(uint64_t* value, const Char* text, uint32_t length,
                                   uint32_t base, const Char** stop);

// A signed number of `width` bytes (1, 2, 4 or 8; else 0xE0010002): an optional `-`, then base
// and digits as ParseUnsigned. Magnitudes are limited to 2^(8w-1) for negative numbers and
// 2^(8w-1) - 1 for positive ones, or 2^(8w) - 1 for positive hexadecimal. A step past the limit
// ends the loop like a bad character. The stored value is the magnitude, negated when negative.
template <class Char>
[[nodiscard]] Result ParseSigned(int64_t* value, const Char* text, uint32_t length, uint32_t base,
                                 const Char** stop, uint32_t width);

// A double: optional sign, digits, `.` or `,` and fraction digits, `e`/`E` with an optional
// sign and decimal digits (saturating at 2^32 - 1). With `mode` 1, inf, infinity and nan (any
// case) are accepted where the first digit would stand. Trailing text: with `stop`, stop at it
// and 0xE0010002; without, the value so far and 0. Otherwise *stop (when given) is null. An exponent mark before any digit fails with
// 0xE0010002 (nothing stored). A value that overflows to infinity gives 0xA0010045 (stored).
// The result is correctly rounded except, rarely, in the last bit of very long or very large
// inputs (extended-precision accumulation).
template <class Char>
[[nodiscard]] Result ParseDouble(double* value, const Char* text, uint32_t length,
                                 const Char** stop, uint32_t mode);

}  // namespace qel
