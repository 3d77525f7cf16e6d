// UTF-16 (the NT side) to UTF-8 (Linux file names) and back.
#pragma once

#include "grow_buffer.h"
#include "platform/nt_types.h"

namespace qelnt {

// Appends the UTF-8 form of `n` UTF-16 units. False when a surrogate is unpaired (such a name
// cannot exist on Linux) or memory runs out.
bool AppendUtf8(GrowBuffer<char>& out, const WCHAR* text, size_t n);
// Appends the UTF-16 form of `n` bytes of UTF-8; bytes that are not UTF-8 become U+FFFD.
// False when memory runs out.
bool AppendUtf16(GrowBuffer<WCHAR>& out, const char* text, size_t n);
// Length of a zero-terminated UTF-16 text, at most `limit` (returns limit + 1 when longer).
size_t BoundedLength(const WCHAR* text, size_t limit);
// ASCII-range upper case, plus the Latin-1 and common BMP letters that have a simple upper
// case: enough for case-insensitive name comparisons.
WCHAR UpcaseChar(WCHAR c);

}  // namespace qelnt
