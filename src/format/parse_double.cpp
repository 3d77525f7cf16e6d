// The floating-point parser, for 8-bit and UTF-16 text alike.
//
// Up to nineteen significant digits are kept exactly in a 64-bit integer; further digits only
// move the decimal scale (integer digits) or are dropped (fraction digits), so no run of digits
// can overflow the accumulator. The value is then one multiplication or division by a power of
// ten in x87 extended precision, rounded once more to double: the last bit may differ from a
// correctly rounded result in rare halfway cases.
#include <cstring>

#include "format/number_parsers.h"

namespace qel {

namespace {

constexpr uint32_t kKeptDigits = 19;

// 10^n in extended precision: exact up to 10^27, products of correctly rounded binary powers
// beyond.
long double PowerOfTen(uint32_t n) {
  static constexpr long double kSmall[28] = {
      1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
      1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
      1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  if (n < 28) return kSmall[n];
  static constexpr long double kBinary[] = {1e1L,  1e2L,  1e4L,   1e8L,   1e16L,
                                            1e32L, 1e64L, 1e128L, 1e256L, 1e512L};
  long double result = kSmall[n % 16];
  n -= n % 16;
  for (uint32_t k = 4; n != 0 && k < 10; ++k) {
    if (n & (1u << k)) {
      result *= kBinary[k];
      n &= ~(1u << k);
    }
  }
  return result;
}

template <class Char>
inline uint32_t Digit(const Char* p) {
  return static_cast<uint32_t>(*p) - '0';
}

template <class Char>
inline Char Lower(Char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c + ('a' - 'A')) : c;
}

// Matches `word` (lower case) at p in any letter case.
template <class Char>
bool MatchesWord(const Char* p, const Char* end, const char* word, uint32_t length) {
  if (static_cast<uint32_t>(end - p) < length) return false;
  for (uint32_t i = 0; i < length; ++i)
    if (Lower(p[i]) != static_cast<Char>(word[i])) return false;
  return true;
}

template <class Char>
Result Trailing(const Char* p, const Char* end, const Char** stop) {
  if (p == end || stop == nullptr) return QEL_OK;
  *stop = p;
  return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
}

}  // namespace

template <class Char>
Result ParseDouble(double* value, const Char* text, uint32_t length, const Char** stop,
                   uint32_t mode) {
  if (value == nullptr || (text == nullptr && length != 0)) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  // As with the integer parsers, a requested stop position is null unless text was left over.
  if (stop != nullptr) *stop = nullptr;
  const Char* p = text;
  const Char* const end = text + length;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';

  if (mode == 1 && p < end && (Lower(*p) == 'i' || Lower(*p) == 'n')) {
    if (MatchesWord(p, end, "nan", 3)) {
      const uint64_t bits = 0xFFF8000000000000ull;
      std::memcpy(value, &bits, 8);
      return Trailing(p + 3, end, stop);
    }
    if (MatchesWord(p, end, "inf", 3)) {
      p += MatchesWord(p, end, "infinity", 8) ? 8 : 3;
      *value = negative ? -__builtin_inf() : __builtin_inf();
      return Trailing(p, end, stop);
    }
  }

  uint64_t mantissa = 0;
  uint32_t kept = 0;
  int64_t scale = 0;
  bool sawDigit = false;
  for (; p < end && Digit(p) < 10; ++p) {
    sawDigit = true;
    if (kept < kKeptDigits) {
      mantissa = mantissa * 10 + Digit(p);
      if (mantissa != 0) ++kept;
    } else {
      ++scale;
    }
  }
  if (p < end && (*p == '.' || *p == ',')) {
    for (++p; p < end && Digit(p) < 10; ++p) {
      sawDigit = true;
      if (kept < kKeptDigits) {
        mantissa = mantissa * 10 + Digit(p);
        if (mantissa != 0) ++kept;
        --scale;
      }
    }
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    if (!sawDigit) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
    const Char* q = p + 1;
    bool negativeExponent = false;
    if (q < end && (*q == '-' || *q == '+')) negativeExponent = *q++ == '-';
    if (q < end && Digit(q) < 10) {
      // The exponent is an unsigned 32-bit number that saturates instead of wrapping.
      uint32_t exponent = 0;
      for (; q < end && Digit(q) < 10; ++q) {
        const uint32_t d = Digit(q);
        exponent = exponent > (UINT32_MAX - d) / 10 ? UINT32_MAX : exponent * 10 + d;
      }
      scale += negativeExponent ? -int64_t{exponent} : int64_t{exponent};
      p = q;
    }
  }

  double result = 0.0;
  if (mantissa != 0) {
    // mantissa has `kept` digits: the value lies in [10^(scale + kept - 1), 10^(scale + kept)).
    const int64_t magnitude = scale + kept;
    if (magnitude > 310) {
      result = __builtin_inf();
    } else if (magnitude < -325) {
      result = 0.0;
    } else {
      long double v = static_cast<long double>(mantissa);
      if (scale > 0) v *= PowerOfTen(static_cast<uint32_t>(scale));
      else if (scale < 0) v /= PowerOfTen(static_cast<uint32_t>(-scale));
      result = static_cast<double>(v);
    }
  }
  *value = negative ? -result : result;
  QEL_TRY(Trailing(p, end, stop));
  if (result == __builtin_inf()) return QEL_FAIL(QEL_W_FLOAT_OVERFLOW);
  return QEL_OK;
}

template Result ParseDouble<char>(double*, const char*, uint32_t, const char**, uint32_t);
template Result ParseDouble<char16_t>(double*, const char16_t*, uint32_t, const char16_t**,
                                      uint32_t);

}  // namespace qel
