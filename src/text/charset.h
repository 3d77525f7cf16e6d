// Character-set conversion between 8-bit text and UTF-16, appending to an output record.
#pragma once

#include <cstdint>

#include "module/result.h"
#include "util/output_string.h"

namespace qel {

// Decodes `length` bytes of 8-bit text in `encoding` and appends the UTF-16 to `out`.
[[nodiscard]] Result AppendAsUtf16(OutputText16& out, const uint8_t* bytes, uint32_t length, uint32_t encoding);
// Encodes `length` UTF-16 units into `encoding` and appends the bytes to `out`.
[[nodiscard]] Result AppendFromUtf16(OutputText8& out, const char16_t* text, uint32_t length, uint32_t encoding);

}  // namespace qel
