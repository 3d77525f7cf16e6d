// Integer and floating-point text written straight into an output-string record, without a
// format string.
#pragma once

#include <qel/qel.h>

#include "module/result.h"

namespace qel {

// Replaces the content of `out` with the digits of `value` in `base` (0 means 10; 2 to 36,
// else 0xE0010002). Outside base 10 the value is masked to its lowest `width` x 8 bits (all 64
// from a width of 8 up) and written as unsigned; in base 10 a signed value is the whole 64 bits (the
// caller sign-extends) and gets a `-` when negative. Lower-case letters, no padding, no prefix.
// `Char` is char or char16_t.
template <class Char>
[[nodiscard]] Result FormatIntegerText(QelMutableStringRefBase2* out, uint64_t value,
                                       bool isSigned, uint32_t base, uint32_t width);

// Appends `value` as %e with precision `digits` - 1 (unsigned, so 0 digits wraps) capped at 20.
template <class Char>
[[nodiscard]] Result FormatDoubleText(QelMutableStringRefBase2* out, double value,
                                      uint32_t digits);

}  // namespace qel
