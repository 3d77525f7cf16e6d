// Simple case mapping of UTF-16 units through the process's case table, and the operations
// built on it: lower- and upper-casing a text and comparing two texts without case.
#pragma once

#include <cstdint>

#include "module/result.h"
#include "util/output_string.h"

namespace qel {

// One unit mapped; ASCII letters directly, everything else through the table.
char16_t UpperUnit(char16_t c);
char16_t LowerUnit(char16_t c);

// The length of a (pointer, length) view whose length may be 0xFFFFFFFF for "up to the
// terminating zero"; a null pointer is the empty view.
uint32_t ViewLength(const char16_t* text, uint32_t length);

// Replaces `out` with `source` lower- or upper-cased (same length). 0xE0010002 for flags other
// than 0, a null record, or a null source with a non-zero length; 0xE0010001 when the
// temporary buffer cannot be had; a failing Resize's own code (the output then keeps what it
// had). A length of 0xFFFFFFFF means zero-terminated.
[[nodiscard]] Result ToLower(uint32_t flags, OutputText16& out, const char16_t* source,
                             uint32_t length);
[[nodiscard]] Result ToUpper(uint32_t flags, OutputText16& out, const char16_t* source,
                             uint32_t length);

// -1, 0 or 1: the first differing pair after upper-casing decides; when one text is a prefix of
// the other (without case), the shorter is less.
int32_t CompareNoCase(const char16_t* first, uint32_t firstLength, const char16_t* second,
                      uint32_t secondLength);

}  // namespace qel
