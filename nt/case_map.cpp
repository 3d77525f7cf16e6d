// RtlUpcaseUnicodeChar and RtlDowncaseUnicodeChar: simple case mapping of one UTF-16 unit
// through the case table the process environment block points at.
#include "platform/nt_codepage.h"

namespace {

WCHAR MapThrough(const uint16_t* part, WCHAR c) {
  uint16_t i1 = part[2 + (c >> 8)];
  uint16_t i2 = part[2 + i1 + ((c >> 4) & 0xF)];
  return static_cast<WCHAR>(c + part[2 + i2 + (c & 0xF)]);
}

}  // namespace

WCHAR RtlUpcaseUnicodeChar(WCHAR c) {
  if (c < 'a') return c;
  if (c <= 'z') return static_cast<WCHAR>(c - ('a' - 'A'));
  return MapThrough(static_cast<const uint16_t*>(RtlGetCurrentPeb()->UnicodeCaseTableData), c);
}

WCHAR RtlDowncaseUnicodeChar(WCHAR c) {
  if (c < 'A') return c;
  if (c <= 'Z') return static_cast<WCHAR>(c + ('a' - 'A'));
  const auto* upper = static_cast<const uint16_t*>(RtlGetCurrentPeb()->UnicodeCaseTableData);
  return MapThrough(upper + upper[1], c);
}
