// The table of converters between library encodings, indexed by (source, target): a decoder
// followed by an encoder, or a fast path where one exists.
#pragma once

#include <cstdint>

#include "module/result.h"

namespace qel {

// Converts `length` source bytes. With a null `out` only counts; otherwise writes at most
// `capacity` bytes (0xE0010044 past that). 0xE0010045 for malformed input, a source length
// that is not a multiple of its unit, or a code point the target cannot carry; 0xE001000B when
// a count does not fit in 32 bits. `*produced` receives the byte count on success.
using Converter = Result (*)(const uint8_t* source, uint32_t length, uint8_t* out,
                             uint32_t capacity, uint32_t* produced);

// The converter from `source` to `target`; null unless both are library encodings.
// UTF-16 text of the library's own (char16_t) is UTF-16LE (code 5) on this platform.
Converter FindConverter(uint32_t source, uint32_t target);

}  // namespace qel
