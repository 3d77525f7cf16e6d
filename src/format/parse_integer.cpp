// The integer parsers, for 8-bit and UTF-16 text alike.
#include "format/number_parsers.h"

namespace qel {

namespace {

// The digit value of `c`, or 36 (larger than every base digit) for anything else.
template <class Char>
inline uint32_t DigitValue(Char c) {
  // Subtracting in unsigned arithmetic wraps characters below each range to huge numbers, so one
  // comparison tests both ends. A space gives 0x20 - 0x30 = 0xFFFFFFF0, which is not below 10.
  const uint32_t u = static_cast<uint32_t>(c);
  if (u - '0' < 10) return u - '0';
  if (u - 'a' < 26) return u - 'a' + 10;
  if (u - 'A' < 26) return u - 'A' + 10;
  return 36;
}

template <class Char>
inline bool HasHexPrefix(const Char* p, uint32_t length) {
  // The length test comes first so p[1] is never read past the text.
  return length >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

// Applies the base rules to text after any sign: detects or skips the hexadecimal prefix.
template <class Char>
uint32_t ResolveBase(uint32_t base, const Char** p, uint32_t* remaining) {
  if (base == 0) {
    // A bare "0x" stays decimal here: it parses as 0 and stops at the 'x'.
    if (*remaining >= 3 && HasHexPrefix(*p, *remaining)) {
      *p += 2;
      *remaining -= 2;
      return 16;
    }
    return 10;
  }
  // The rule is the same for explicit base 16: "0x" of length 2 keeps its prefix and stops at 'x'
  // after the 0.
  if (base == 16 && *remaining > 2 && HasHexPrefix(*p, *remaining)) {
    *p += 2;
    *remaining -= 2;
  }
  return base;
}

// Accumulates digits of `base` while the value stays within `limit`. Returns the first
// character not taken (end when all were).
template <class Char>
const Char* Accumulate(const Char* p, const Char* end, uint32_t base, uint64_t limit,
                       uint64_t* value) {
  uint64_t v = 0;
  // The fast path serves only the unsigned decimal case. Nineteen nines, 9999999999999999999, is
  // below 2^64 - 1, so no overflow test is needed. The general loop then continues from v.
  if (base == 10 && limit == UINT64_MAX) {
    // Nineteen decimal digits always fit: no overflow test for them.
    const Char* fast = end - p > 19 ? p + 19 : end;
    for (; p < fast; ++p) {
      const uint32_t digit = static_cast<uint32_t>(*p) - '0';
      if (digit > 9) {
        *value = v;
        return p;
      }
      v = v * 10 + digit;
    }
  }
  // For limit 2^64 - 1 in base 10, beforeMultiply is 1844674407370955161. From that value a digit
  // 5 still fits exactly, but a digit 6 breaks because v * 10 exceeds limit - 6.
  const uint64_t beforeMultiply = limit / base;
  for (; p < end; ++p) {
    const uint32_t digit = DigitValue(*p);
    if (digit >= base) break;
    // Exact: v * base + digit <= limit.
    if (v > beforeMultiply || v * base > limit - digit) break;
    v = v * base + digit;
  }
  *value = v;
  return p;
}

template <class Char>
Result Finish(const Char* p, const Char* end, const Char** stop) {
  if (p == end) return QEL_OK;
  // Leftover text without a stop pointer is not an error, and the value so far stands.
  if (stop == nullptr) return QEL_OK;
  *stop = p;
  return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
}

}  // namespace

template <class Char>
Result ParseUnsigned(uint64_t* value, const Char* text, uint32_t length, uint32_t base,
                     const Char** stop) {
  if (value == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (length == 0) {
    *value = 0;
    if (stop != nullptr) *stop = nullptr;
    return QEL_OK;
  }
  if (text == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  // Only '-' is refused. A '+' is not skipped either: "+5" stops at the '+' with value 0.
  if (text[0] == '-') {
    if (stop != nullptr) *stop = text;
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  }
  const Char* p = text;
  uint32_t remaining = length;
  base = ResolveBase(base, &p, &remaining);
  // The stop pointer is nulled only after the '-' check, so that failure leaves stop at the text.
  if (stop != nullptr) *stop = nullptr;
  const Char* end = p + remaining;
  p = Accumulate(p, end, base, UINT64_MAX, value);
  return Finish(p, end, stop);
}

template <class Char>
Result ParseSigned(int64_t* value, const Char* text, uint32_t length, uint32_t base,
                   const Char** stop, uint32_t width) {
  if (value == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (width != 1 && width != 2 && width != 4 && width != 8) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (length == 0) {
    *value = 0;
    if (stop != nullptr) *stop = nullptr;
    return QEL_OK;
  }
  if (text == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  const Char* p = text;
  uint32_t remaining = length;
  const bool negative = *p == '-';
  if (negative) {
    ++p;
    --remaining;
  }
  base = ResolveBase(base, &p, &remaining);
  if (stop != nullptr) *stop = nullptr;
  // A lone "-" gives 0 with success and a null stop.
  if (remaining == 0) {
    *value = 0;
    return QEL_OK;
  }
  const uint32_t bits = width * 8;
  // For width 1, half is 128. The limits become 128 for negatives (-128), 127 for positive
  // decimal, and 255 for positive hexadecimal, which stores 255.
  const uint64_t half = uint64_t{1} << (bits - 1);
  uint64_t limit = negative ? half : half - 1;
  // The 64-bit case is handled apart because shifting 1 by 64 is undefined.
  if (!negative && base == 16) limit = bits == 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
  uint64_t magnitude = 0;
  const Char* end = p + remaining;
  p = Accumulate(p, end, base, limit, &magnitude);
  *value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
  return Finish(p, end, stop);
}

// Explicit instantiations let the slots link against the char and char16_t forms.
template Result ParseUnsigned<char>(uint64_t*, const char*, uint32_t, uint32_t, const char**);
template Result ParseUnsigned<char16_t>(uint64_t*, const char16_t*, uint32_t, uint32_t,
                                        const char16_t**);
template Result ParseSigned<char>(int64_t*, const char*, uint32_t, uint32_t, const char**,
                                  uint32_t);
template Result ParseSigned<char16_t>(int64_t*, const char16_t*, uint32_t, uint32_t,
                                      const char16_t**, uint32_t);

}  // namespace qel
