// One parsed directive of a format string, and the parser that reads it.
#pragma once

#include <cstdint>

namespace qel {

// Length modifier kinds, numbered as hosts know them. For integers kinds 0, 4, 5 and 6 mean
// 32 bits, 2 means 8 bits, 3 means 16 bits, 7 and 8 mean 64 bits.
enum SizeKind : uint32_t {
  kSizeNone = 0,
  kSizeWide = 1,   // w
  kSizeChar = 2,   // hh
  kSizeShort = 3,  // h
  kSizeLong = 4,   // l
  kSizeNative = 5, // I, z
  kSizeI32 = 6,    // I32
  kSizeI64 = 7,    // I64
  kSizeLongLong = 8 // ll
};

// Cleared to zero before parsing. `conversion` keeps the whole format character (a wide format
// character above 0xFF must not alias an ASCII conversion letter).
struct FormatDirective {
  uint8_t left;
  uint8_t plus;
  uint8_t floating;
  uint8_t zero;
  uint8_t space;
  uint8_t alternate;
  uint8_t upper;
  uint8_t hasPrecision;
  uint32_t width;
  uint32_t precision;
  uint32_t size;
  uint8_t widthFromArg;
  uint8_t precisionFromArg;
  uint32_t conversion;
};

namespace detail {

// Decimal digits saturate at INT32_MAX: a format cannot ask for a width that wraps to a small
// number, nor for one no 32-bit int could express.
inline uint32_t AccumulateDecimal(uint32_t value, uint32_t digit) {
  constexpr uint32_t kMax = 0x7FFFFFFF;
  if (value > (kMax - digit) / 10) return kMax;
  return value * 10 + digit;
}

// Digits accumulate into *value; a `*` sets *fromArg and ends the number.
template <class Char>
const Char* ParseNumber(const Char* p, uint32_t* value, uint8_t* fromArg) {
  for (;; ++p) {
    if (*p >= '0' && *p <= '9') {
      *value = AccumulateDecimal(*value, static_cast<uint32_t>(*p - '0'));
    } else if (*p == '*') {
      *fromArg = 1;
      return p + 1;
    } else {
      return p;
    }
  }
}

template <class Char>
bool Matches(const Char* p, const char* text) {
  for (; *text != 0; ++p, ++text)
    if (*p != static_cast<Char>(*text)) return false;
  return true;
}

}  // namespace detail

// Parses the directive after a `%` (p points just past it). Returns the character after the
// conversion, or null when the format ends or a control character stands where the
// conversion should be (the caller then writes a lone `%`).
template <class Char>
const Char* ParseDirective(const Char* p, FormatDirective* d) {
  *d = FormatDirective{};
  for (;; ++p) {
    if (*p == ' ') d->space = 1;
    else if (*p == '#') d->alternate = 1;
    else if (*p == '+') d->plus = 1;
    else if (*p == '-') d->left = 1;
    else if (*p == '0') d->zero = 1;
    else break;
  }
  p = detail::ParseNumber(p, &d->width, &d->widthFromArg);
  if (*p == '.') {
    d->hasPrecision = 1;
    p = detail::ParseNumber(p + 1, &d->precision, &d->precisionFromArg);
  }
  // Length modifiers in the order they are tried; one is taken only when a character follows.
  static constexpr struct {
    const char* text;
    uint32_t length;
    uint32_t kind;
  } kModifiers[] = {{"I32", 3, kSizeI32}, {"I64", 3, kSizeI64}, {"ll", 2, kSizeLongLong},
                    {"hh", 2, kSizeChar}, {"l", 1, kSizeLong},   {"h", 1, kSizeShort},
                    {"w", 1, kSizeWide},  {"I", 1, kSizeNative}, {"z", 1, kSizeNative}};
  if (*p == 'I' || *p == 'l' || *p == 'h' || *p == 'w' || *p == 'z') {
    for (const auto& m : kModifiers) {
      if (detail::Matches(p, m.text) && p[m.length] != 0) {
        d->size = m.kind;
        p += m.length;
        break;
      }
    }
  }
  if (static_cast<uint32_t>(*p) < 0x20) return nullptr;
  d->conversion = static_cast<uint32_t>(*p);
  return p + 1;
}

}  // namespace qel
