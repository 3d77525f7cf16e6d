// Wildcard matching of UTF-16 texts: '*' matches any run of units (also none), '?' exactly
// one unit, every other unit itself ('.' included; there is no escape). The patterns "*" and
// "*.*" match every text, also an empty one; an empty pattern matches only an empty text.
#pragma once

#include <cstdint>

#include "module/result.h"

namespace qel {

// Sets *matched to true or false and returns 0, or returns 0xE0010001 (matched untouched)
// when the backtracking stack cannot grow. `ignoreCase` compares upper-cased units.
[[nodiscard]] Result WildcardMatch(const char16_t* pattern, uint32_t patternLength,
                                   const char16_t* text, uint32_t textLength, bool ignoreCase,
                                   bool* matched);

}  // namespace qel
