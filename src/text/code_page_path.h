// The system ANSI and OEM code pages (encodings 0 and 2), converted by ntdll's runtime string
// calls in chunks whose lengths fit their 16-bit counted strings.
#pragma once

#include <cstdint>

#include "module/result.h"

namespace qel {

// Code-page bytes per chunk, and UTF-16 units per chunk (one fewer when the last unit would be
// a high surrogate, so a pair is never split between two calls).
inline constexpr uint32_t kCodePageChunk = 32766;

// UTF-16 units `length` code-page bytes convert to.
[[nodiscard]] Result CodePageToUtf16Length(uint32_t encoding, const uint8_t* source,
                                           uint32_t length, uint32_t* count);
// Converts into out[0, capacity); nothing is written past it (ntdll stores a terminator after
// each converted piece, so a piece that would end exactly at the end is split). 0xE0010044 when
// the text does not fit; other failing statuses mapped.
[[nodiscard]] Result CodePageToUtf16(uint32_t encoding, const uint8_t* source, uint32_t length,
                                     char16_t* out, uint32_t capacity, uint32_t* produced);

// Bytes `units` UTF-16 units convert to.
[[nodiscard]] Result Utf16ToCodePageLength(uint32_t encoding, const char16_t* source,
                                           uint32_t units, uint32_t* count);
// Converts into out[0, capacity), likewise never past it.
[[nodiscard]] Result Utf16ToCodePage(uint32_t encoding, const char16_t* source, uint32_t units,
                                     uint8_t* out, uint32_t capacity, uint32_t* produced);

}  // namespace qel
