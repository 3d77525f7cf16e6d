// Fast UTF-8 / UTF-16 / ISO-8859-1 conversions. ASCII runs are handled sixteen bytes at a time
// with SSE2 when the processor has it (checked once at run time, since the library is built
// for plain i686); everything else goes through the same rules as codecs.h.
#include "text/utf8_utf16.h"

#include <emmintrin.h>

#include <cstring>

#include "text/encoding.h"

namespace qel {

namespace {

const bool kHaveSse2 = __builtin_cpu_supports("sse2");

inline uint16_t LoadUnit(const uint8_t* p) {
  uint16_t u;
  std::memcpy(&u, p, 2);
  return u;
}

// Leading bytes of p[0, n) that are ASCII, in whole blocks of 16; widened into out when given.
__attribute__((target("sse2"))) uint32_t AsciiBlocksToUtf16(const uint8_t* p, uint32_t n,
                                                            char16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  uint32_t done = 0;
  while (n - done >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + done));
    if (_mm_movemask_epi8(v) != 0) break;
    if (out != nullptr) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done + 8), _mm_unpackhi_epi8(v, zero));
    }
    done += 16;
  }
  return done;
}

// Leading units of the UTF-16 bytes p (n units) below 0x80, in whole blocks of 16 units;
// narrowed into out when given.
__attribute__((target("sse2"))) uint32_t AsciiBlocksFromUtf16(const uint8_t* p, uint32_t n,
                                                              uint8_t* out) {
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  uint32_t done = 0;
  while (n - done >= 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * done));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * done + 16));
    __m128i any = _mm_and_si128(_mm_or_si128(a, b), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) != 0xFFFF) break;
    if (out != nullptr) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(a, b));
    }
    done += 16;
  }
  return done;
}

template <bool kWrite>
Result Utf8ToUtf16Impl(const uint8_t* p, uint32_t length, char16_t* out, uint32_t capacity,
                       uint32_t* produced) {
  const uint8_t* end = p + length;
  uint32_t n = 0;
  while (p < end) {
    uint32_t b = *p;
    if (b < 0x80) {
      uint32_t left = static_cast<uint32_t>(end - p);
      if (kHaveSse2 && left >= 16) {
        uint32_t room = kWrite ? capacity - n : left;
        uint32_t k = AsciiBlocksToUtf16(p, left < room ? left : room, kWrite ? out + n : nullptr);
        if (k != 0) {
          p += k;
          n += k;
          continue;
        }
      }
      // Plain ASCII, one byte at a time up to the next byte that is not.
      do {
        if (kWrite) {
          if (n == capacity) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
          out[n] = static_cast<char16_t>(b);
        }
        ++n;
        if (++p == end) break;
        b = *p;
      } while (b < 0x80);
      continue;
    }
    ++p;
    if (b < 0xC0) continue;  // stray continuation byte: skipped
    uint32_t cp;
    if (b < 0xE0) {
      if (end - p < 1 || (p[0] & 0xC0) != 0x80) return QEL_FAIL(QEL_E_MALFORMED);
      cp = (b & 0x1F) << 6 | (p[0] & 0x3F);
      if (cp < 0x80) return QEL_FAIL(QEL_E_MALFORMED);
      p += 1;
    } else if (b < 0xF0) {
      if (end - p < 2 || (p[0] & 0xC0) != 0x80 || (p[1] & 0xC0) != 0x80) {
        return QEL_FAIL(QEL_E_MALFORMED);
      }
      cp = (b & 0x0F) << 12 | (p[0] & 0x3F) << 6 | (p[1] & 0x3F);
      if (cp < 0x800) return QEL_FAIL(QEL_E_MALFORMED);
      p += 2;
    } else if (b < 0xF8) {
      if (end - p < 3 || (p[0] & 0xC0) != 0x80 || (p[1] & 0xC0) != 0x80 ||
          (p[2] & 0xC0) != 0x80) {
        return QEL_FAIL(QEL_E_MALFORMED);
      }
      cp = (b & 0x07) << 18 | (p[0] & 0x3F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
      if (cp < 0x10000 || cp > kMaxCodePoint) return QEL_FAIL(QEL_E_MALFORMED);
      p += 3;
      if (kWrite) {
        if (capacity - n < 2) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
        cp -= 0x10000;
        out[n] = static_cast<char16_t>(0xD800 + (cp >> 10));
        out[n + 1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      }
      n += 2;
      continue;
    } else {
      return QEL_FAIL(QEL_E_MALFORMED);
    }
    if (kWrite) {
      if (n == capacity) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
      out[n] = static_cast<char16_t>(cp);
    }
    ++n;
  }
  *produced = n;
  return QEL_OK;
}

template <bool kWrite>
Result Utf16ToUtf8Impl(const uint8_t* p, uint32_t units, uint8_t* out, uint32_t capacity,
                       uint32_t* produced) {
  uint32_t i = 0;
  uint32_t n = 0;
  while (i < units) {
    uint32_t u = LoadUnit(p + 2 * i);
    if (u < 0x80) {
      if (kHaveSse2 && units - i >= 16) {
        uint32_t left = units - i;
        uint32_t room = kWrite ? capacity - n : left;
        uint32_t k = AsciiBlocksFromUtf16(p + 2 * i, left < room ? left : room,
                                          kWrite ? out + n : nullptr);
        if (k != 0) {
          i += k;
          n += k;
          continue;
        }
      }
      if (kWrite) {
        if (n == capacity) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
        out[n] = static_cast<uint8_t>(u);
      }
      ++n;
      ++i;
      continue;
    }
    ++i;
    uint32_t size;
    uint32_t cp = u;
    if (u < 0x800) {
      size = 2;
    } else if (u - 0xD800 >= 0x800) {
      size = 3;
    } else {
      if (u >= 0xDC00 || i == units) return QEL_FAIL(QEL_E_MALFORMED);
      uint32_t low = LoadUnit(p + 2 * i);
      if (low - 0xDC00 >= 0x400) return QEL_FAIL(QEL_E_MALFORMED);
      ++i;
      cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      size = 4;
    }
    if (kWrite) {
      if (capacity - n < size) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
      uint8_t* q = out + n;
      switch (size) {
        case 2:
          q[0] = static_cast<uint8_t>(0xC0 | cp >> 6);
          q[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
          break;
        case 3:
          q[0] = static_cast<uint8_t>(0xE0 | cp >> 12);
          q[1] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
          q[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
          break;
        default:
          q[0] = static_cast<uint8_t>(0xF0 | cp >> 18);
          q[1] = static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F));
          q[2] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
          q[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
          break;
      }
    } else if (size > UINT32_MAX - n) {
      return QEL_FAIL(QEL_E_DOES_NOT_FIT_32);
    }
    n += size;
  }
  *produced = n;
  return QEL_OK;
}

}  // namespace

Result Utf8ToUtf16(const uint8_t* source, uint32_t length, char16_t* out, uint32_t capacity,
                   uint32_t* produced) {
  return out != nullptr ? Utf8ToUtf16Impl<true>(source, length, out, capacity, produced)
                        : Utf8ToUtf16Impl<false>(source, length, nullptr, 0, produced);
}

Result Utf16ToUtf8(const uint8_t* source, uint32_t units, uint8_t* out, uint32_t capacity,
                   uint32_t* produced) {
  return out != nullptr ? Utf16ToUtf8Impl<true>(source, units, out, capacity, produced)
                        : Utf16ToUtf8Impl<false>(source, units, nullptr, 0, produced);
}

Result Latin1ToUtf16(const uint8_t* source, uint32_t length, char16_t* out, uint32_t capacity,
                     uint32_t* produced) {
  if (out != nullptr) {
    if (length > capacity) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
    for (uint32_t i = 0; i < length; ++i) out[i] = source[i];
  }
  *produced = length;
  return QEL_OK;
}

Result Utf16ToUtf16(const uint8_t* source, uint32_t units, bool bigEndian, char16_t* out,
                    uint32_t capacity, uint32_t* produced) {
  for (uint32_t i = 0; i < units; ++i) {
    uint32_t u = LoadUnit(source + 2 * i);
    if (bigEndian) u = static_cast<uint16_t>(u << 8 | u >> 8);
    if (u - 0xD800 < 0x800) {
      // A high surrogate needs a low one right after it; a low one may only come there.
      if (u >= 0xDC00 || i + 1 == units) return QEL_FAIL(QEL_E_MALFORMED);
      uint32_t low = LoadUnit(source + 2 * (i + 1));
      if (bigEndian) low = static_cast<uint16_t>(low << 8 | low >> 8);
      if (low - 0xDC00 >= 0x400) return QEL_FAIL(QEL_E_MALFORMED);
      ++i;
    }
  }
  if (out != nullptr) {
    if (units > capacity) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
    if (!bigEndian) {
      std::memcpy(out, source, static_cast<size_t>(units) * 2);
    } else {
      for (uint32_t i = 0; i < units; ++i) {
        out[i] = static_cast<char16_t>(source[2 * i] << 8 | source[2 * i + 1]);
      }
    }
  }
  *produced = units;
  return QEL_OK;
}

}  // namespace qel
