// Case mapping through the NLS case table the process environment block points at (upper part,
// then lower part at the offset the upper part's second unit gives; each an 8:4:4 table of
// deltas after a two-unit header).
#include "text/case_map.h"

#include "platform/nt_codepage.h"
#include "text/heap_block.h"

namespace qel {

namespace {

const uint16_t* UpperTable() {
  return static_cast<const uint16_t*>(RtlGetCurrentPeb()->UnicodeCaseTableData);
}

// Three lookups, each table index offset by the two-unit header: the high byte picks a block, the
// next nibble a row inside it, the low nibble a delta that is added with 16-bit wraparound. For c
// = 0x00E9: i1 = part[2 + 0x00], i2 = part[2 + i1 + 0xE], result = 0x00E9 + part[2 + i2 + 9],
// truncated to 16 bits.
char16_t MapThrough(const uint16_t* part, char16_t c) {
  uint16_t i1 = part[2 + (c >> 8)];
  uint16_t i2 = part[2 + i1 + ((c >> 4) & 0xF)];
  return static_cast<char16_t>(c + part[2 + i2 + (c & 0xF)]);
}

using UnitMap = char16_t (*)(char16_t);

// Checks the arguments, maps every unit into a temporary buffer, then replaces the output with it,
// so the output always gets exactly `length` units.
Result MapText(UnitMap map, uint32_t flags, OutputText16& out, const char16_t* source,
               uint32_t length) {
  if (flags != 0 || out.Record() == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  // A null source passes only as an empty view (length 0) or with the zero-terminated marker,
  // which ViewLength then turns into 0.
  if (source == nullptr && length != 0 && length != UINT32_MAX) {
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  }
  length = ViewLength(source, length);
  // Longer texts would need a byte count above 32 bits and are refused as out of memory before
  // anything is allocated.
  if (length > UINT32_MAX / 2) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  // Built aside first: the source may be the output's own text.
  HeapBlock mapped;
  QEL_TRY(mapped.Allocate(static_cast<size_t>(length) * 2));
  char16_t* to = mapped.As<char16_t>();
  // Units are mapped one at a time, so each half of a surrogate pair goes through the table on its
  // own.
  for (uint32_t i = 0; i < length; ++i) to[i] = map(source[i]);
  return out.Assign(to, length);
}

}  // namespace

// Everything below 'a', the uppercase ASCII letters included, is returned unchanged; units above
// 'z' go through the table.
char16_t UpperUnit(char16_t c) {
  if (c < u'a') return c;
  if (c <= u'z') return static_cast<char16_t>(c - 0x20);
  return MapThrough(UpperTable(), c);
}

char16_t LowerUnit(char16_t c) {
  if (c < u'A') return c;
  if (c <= u'Z') return static_cast<char16_t>(c + 0x20);
  const uint16_t* upper = UpperTable();
  // The lower part starts upper[1] units after the start of the upper part.
  return MapThrough(upper + upper[1], c);
}

// Scans without any bound, so an unterminated text with the marker length reads past its end.
uint32_t ViewLength(const char16_t* text, uint32_t length) {
  if (length != UINT32_MAX) return length;
  if (text == nullptr) return 0;
  uint32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

Result ToLower(uint32_t flags, OutputText16& out, const char16_t* source, uint32_t length) {
  return MapText(&LowerUnit, flags, out, source, length);
}

Result ToUpper(uint32_t flags, OutputText16& out, const char16_t* source, uint32_t length) {
  return MapText(&UpperUnit, flags, out, source, length);
}

// A null pointer counts as empty whatever its length. Identical units skip the table; otherwise
// the upper-cased unit values decide. For "abc" and "ABD" the last pair gives 'C' against 'D', so
// the result is -1.
int32_t CompareNoCase(const char16_t* first, uint32_t firstLength, const char16_t* second,
                      uint32_t secondLength) {
  firstLength = first == nullptr ? 0 : ViewLength(first, firstLength);
  secondLength = second == nullptr ? 0 : ViewLength(second, secondLength);
  uint32_t common = firstLength < secondLength ? firstLength : secondLength;
  for (uint32_t i = 0; i < common; ++i) {
    if (first[i] == second[i]) continue;
    char16_t a = UpperUnit(first[i]);
    char16_t b = UpperUnit(second[i]);
    if (a != b) return a > b ? 1 : -1;
  }
  if (firstLength == secondLength) return 0;
  return firstLength > secondLength ? 1 : -1;
}

}  // namespace qel
