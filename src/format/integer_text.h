// Integer text in a fixed scratch area: digits in any base from 2 to 36, and the field of an
// integer directive (sign, `0`/`0x` prefix, zeros up to the precision, padding). Nothing here
// allocates.
#pragma once

#include <cstdint>

#include "format/format_directive.h"
#include "format/format_sink.h"

namespace qel {

// Room for 64 binary digits, or 32 precision digits with the alternate octal zero.
inline constexpr uint32_t kIntegerDigitsRoom = 72;

// Writes the digits of `value` backwards so they end just before `end`; returns the first.
// Zero produces no digit. `base` is 2 to 36; digits above 9 are letters, upper-case on request.
template <class Char>
Char* WriteDigitsBackward(uint64_t value, uint32_t base, bool upper, Char* end) {
  const char* digits = upper ? "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                             : "0123456789abcdefghijklmnopqrstuvwxyz";
  if (base == 10) {
    // 64-bit division is a library call on i386: peel nine digits at a time down to 32 bits.
    while (value > 0xFFFFFFFFu) {
      uint64_t q = value / 1000000000u;
      uint32_t r = static_cast<uint32_t>(value - q * 1000000000u);
      for (int i = 0; i < 9; ++i) {
        *--end = static_cast<Char>('0' + r % 10);
        r /= 10;
      }
      value = q;
    }
    for (uint32_t v = static_cast<uint32_t>(value); v != 0; v /= 10)
      *--end = static_cast<Char>('0' + v % 10);
  } else if (base == 16 || base == 8 || base == 2) {
    const uint32_t shift = base == 16 ? 4 : base == 8 ? 3 : 1;
    const uint32_t mask = base - 1;
    for (; value > 0xFFFFFFFFu; value >>= shift)
      *--end = static_cast<Char>(digits[static_cast<uint32_t>(value) & mask]);
    for (uint32_t v = static_cast<uint32_t>(value); v != 0; v >>= shift)
      *--end = static_cast<Char>(digits[v & mask]);
  } else {
    for (; value != 0; value /= base) *--end = static_cast<Char>(digits[value % base]);
  }
  return end;
}

template <class Char>
struct IntegerScratch {
  Char head[3];  // sign and prefix
  Char digits[kIntegerDigitsRoom];
};

// The field of an integer directive for a value given as magnitude and sign. The caller has
// already applied the conversion's flag rules (precision clears zero, unsigned clears plus and
// space, `p` forces zero).
template <class Char>
Field<Char> IntegerField(const FormatDirective& d, uint64_t magnitude, bool negative, uint32_t base,
                         IntegerScratch<Char>& s) {
  Char* end = s.digits + kIntegerDigitsRoom;
  Char* begin = WriteDigitsBackward(magnitude, base, d.upper != 0, end);
  if (d.alternate && base == 8) *--begin = Char('0');
  const uint32_t minDigits = d.hasPrecision ? (d.precision < 32 ? d.precision : 32) : 1;
  while (static_cast<uint32_t>(end - begin) < minDigits) *--begin = Char('0');

  uint32_t head = 0;
  if (negative) s.head[head++] = Char('-');
  else if (d.plus) s.head[head++] = Char('+');
  else if (d.space) s.head[head++] = Char(' ');
  if (d.alternate && base == 16 && magnitude != 0) {
    s.head[head++] = Char('0');
    s.head[head++] = Char(d.upper ? 'X' : 'x');
  }

  Field<Char> f;
  f.head = s.head;
  f.headLength = head;
  f.body = begin;
  f.bodyLength = static_cast<uint32_t>(end - begin);
  const uint32_t length = head + f.bodyLength;
  const uint32_t pad = d.width > length ? d.width - length : 0;
  if (d.left) f.trailBlanks = pad;
  else if (d.zero) f.fillCount = pad;
  else f.leadBlanks = pad;
  return f;
}

}  // namespace qel
