// Fast UTF-8 / UTF-16 / ISO-8859-1 conversions. ASCII runs are handled sixteen bytes at a time
// with SSE2 when the processor has it (checked once at run time, since the library is built
// for plain i686); everything else goes through the same rules as codecs.h.
#include "text/utf8_utf16.h"

#include <emmintrin.h>

#include <cstring>

#include "text/encoding.h"

namespace qel {

namespace {

// Read while the library's static objects are made, before any loop runs; the explicit init
// makes the query safe whatever order the constructors run in.
const bool kHaveSse2 = (__builtin_cpu_init(), __builtin_cpu_supports("sse2") != 0);

inline uint16_t LoadUnit(const uint8_t* p) {
  uint16_t u;
  std::memcpy(&u, p, 2);
  return u;
}

// ASCII runs, sixteen bytes (eight units) at a time. Each returns how many leading elements
// of the block are ASCII and, when writing, has converted the whole block (the caller only
// counts the ASCII prefix; the rest is overwritten by the next step). Inlined into the
// SSE2-enabled copies of the loops below.
__attribute__((target("sse2"))) inline uint32_t AsciiBlockToUtf16(
    const uint8_t* p, char16_t* out) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if (out != nullptr) {
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
  }
  uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(v));
  return mask == 0 ? 16 : static_cast<uint32_t>(__builtin_ctz(mask));
}

__attribute__((target("sse2"))) inline uint32_t AsciiBlockFromUtf16(const uint8_t* p,
                                                                    uint8_t* out) {
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  if (out != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
  __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, high), zero),
                                  _mm_cmpeq_epi16(_mm_and_si128(b, high), zero));
  uint32_t notAscii = ~static_cast<uint32_t>(_mm_movemask_epi8(ascii)) & 0xFFFF;
  return notAscii == 0 ? 16 : static_cast<uint32_t>(__builtin_ctz(notAscii));
}

// Counting without converting, once the validating loop has accepted the text: UTF-16 units
// of valid UTF-8 are its bytes that are not continuation bytes (stray ones are skipped
// anyway) plus one more for each four-byte lead; UTF-8 bytes of valid UTF-16 are one per unit,
// one more from 0x80, one more from 0x800, one less per surrogate (a pair makes four bytes).
// Keeping the count out of the validating loops frees a register on i386, where the loops
// otherwise keep their counter on the stack.
inline uint32_t CountUtf16OfUtf8(const uint8_t* p, uint32_t length, uint32_t from) {
  uint32_t n = 0;
  for (uint32_t i = from; i < length; ++i) n += ((p[i] & 0xC0) != 0x80) + (p[i] >= 0xF0);
  return n;
}
// Byte lanes count matches by subtracting the compare masks (-1 each); they are summed before
// any lane can pass 255.
__attribute__((target("sse2"))) inline uint32_t SumBytes(__m128i counts) {
  __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}
// Also says whether any byte above 0x7F was seen: pure ASCII needs no validating walk.
__attribute__((target("sse2"))) inline uint32_t CountUtf16OfUtf8Sse2(const uint8_t* p,
                                                                     uint32_t length,
                                                                     bool* sawNonAscii) {
  const __m128i c0 = _mm_set1_epi8(static_cast<char>(0xC0));
  const __m128i x80 = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i f0 = _mm_set1_epi8(static_cast<char>(0xF0));
  uint32_t n = 0;
  uint32_t i = 0;
  bool nonAscii = false;
  while (length - i >= 16) {
    __m128i continuation = _mm_setzero_si128();
    __m128i lead4 = _mm_setzero_si128();
    uint32_t blocks = (length - i) / 16 < 255 ? (length - i) / 16 : 255;
    for (uint32_t k = 0; k < blocks; ++k, i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      if (_mm_movemask_epi8(v) == 0) continue;
      nonAscii = true;
      continuation = _mm_sub_epi8(continuation, _mm_cmpeq_epi8(_mm_and_si128(v, c0), x80));
      lead4 = _mm_sub_epi8(lead4, _mm_cmpeq_epi8(_mm_max_epu8(v, f0), v));
    }
    n += blocks * 16 - SumBytes(continuation) + SumBytes(lead4);
  }
  for (uint32_t k = i; k < length; ++k) nonAscii |= p[k] >= 0x80;
  *sawNonAscii = nonAscii;
  return n + CountUtf16OfUtf8(p, length, i);
}

// Byte-class masks for the validator: comparisons of unsigned bytes, given bytes with their
// top bit flipped (so signed comparison orders them as unsigned), one bit per byte.
__attribute__((target("sse2"))) inline uint32_t Bits(__m128i m) {
  return static_cast<uint32_t>(_mm_movemask_epi8(m));
}
__attribute__((target("sse2"))) inline __m128i AtLeast(__m128i flipped, int bound) {
  return _mm_cmpgt_epi8(flipped, _mm_set1_epi8(static_cast<char>((bound - 1) ^ 0x80)));
}
__attribute__((target("sse2"))) inline __m128i Below(__m128i flipped, int bound) {
  return _mm_cmplt_epi8(flipped, _mm_set1_epi8(static_cast<char>(bound ^ 0x80)));
}
__attribute__((target("sse2"))) inline __m128i Equals(__m128i v, int value) {
  return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(value)));
}

// Validation of UTF-8 for a UTF-16 target, sixteen bytes at a time, for the sizing pass.
// Per block, bit masks of the byte classes give the positions where continuation bytes must
// follow a lead (carried into the next block); the block is fine when every such position holds
// a continuation byte, no byte is C0, C1 or F5-FF, and no lead starts an overlong form or a
// value above 0x10FFFF (E0 with a second byte below A0, F0 below 90, F4 from 90). Continuation
// bytes nobody expects are stray ones, which decoding skips. Returns the offset of a sequence
// start up to which the text is known to be valid (the scalar walk checks the rest), or 0 at
// the first doubtful block (the walk then checks everything and reports the exact failure).
__attribute__((target("sse2"))) inline uint32_t ValidUtf8PrefixSse2(const uint8_t* p,
                                                                    uint32_t length) {
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  uint32_t carry = 0;
  uint32_t i = 0;
  for (; length - i >= 17; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (_mm_movemask_epi8(v) == 0 && carry == 0) continue;
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    __m128i fv = _mm_xor_si128(v, flip);
    __m128i fn = _mm_xor_si128(next, flip);
    uint32_t continuation =
        Bits(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))), flip));
    uint32_t geC2 = Bits(AtLeast(fv, 0xC2));
    uint32_t geE0 = Bits(AtLeast(fv, 0xE0));
    uint32_t geF0 = Bits(AtLeast(fv, 0xF0));
    uint32_t geF5 = Bits(AtLeast(fv, 0xF5));
    uint32_t bad = geF5 | Bits(Equals(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))), 0xC0));
    bad |= Bits(_mm_and_si128(Equals(v, 0xE0), Below(fn, 0xA0)));
    bad |= Bits(_mm_and_si128(Equals(v, 0xF0), Below(fn, 0x90)));
    bad |= Bits(_mm_and_si128(Equals(v, 0xF4), AtLeast(fn, 0x90)));
    uint32_t leads = geC2 & ~geF5;             // C2-F4
    uint32_t longer = geE0 & ~geF5;            // E0-F4: at least two continuation bytes
    uint32_t longest = geF0 & ~geF5;           // F0-F4: three
    uint32_t expected = carry | leads << 1 | longer << 2 | longest << 3;
    if (bad != 0 || (expected & 0xFFFF & ~continuation) != 0) return 0;
    carry = expected >> 16;
  }
  if (carry == 0) return i;
  // The last block ends inside a sequence: resume at its lead (within the last three bytes).
  for (uint32_t back = 1; back <= 3; ++back) {
    if (p[i - back] >= 0xC0) return i - back;
  }
  return 0;
}

inline uint64_t CountUtf8OfUtf16(const uint8_t* p, uint32_t units, uint32_t from) {
  uint64_t n = 0;
  for (uint32_t i = from; i < units; ++i) {
    uint32_t u = LoadUnit(p + 2 * i);
    n += 1 + (u >= 0x80) + (u >= 0x800) - (u - 0xD800 < 0x800);
  }
  return n;
}
// 16-bit lanes the same way, summed before any lane can pass 32767.
__attribute__((target("sse2"))) inline uint32_t SumUnits(__m128i counts) {
  __m128i pairs = _mm_madd_epi16(counts, _mm_set1_epi16(1));
  pairs = _mm_add_epi32(pairs, _mm_srli_si128(pairs, 8));
  pairs = _mm_add_epi32(pairs, _mm_srli_si128(pairs, 4));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(pairs));
}
// Also says whether any surrogate was seen: without one there is nothing to validate.
__attribute__((target("sse2"))) inline uint64_t CountUtf8OfUtf16Sse2(const uint8_t* p,
                                                                     uint32_t units,
                                                                     bool* sawSurrogate) {
  __m128i anySurrogate = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  const __m128i x7f = _mm_set1_epi16(0x7F);
  const __m128i x7ff = _mm_set1_epi16(0x7FF);
  const __m128i f800 = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i d800 = _mm_set1_epi16(static_cast<short>(0xD800));
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  uint64_t n = 0;
  uint32_t i = 0;
  while (units - i >= 8) {
    // Per lane: +1 from 0x80, +1 from 0x800, -1 for a surrogate.
    __m128i extra = _mm_setzero_si128();
    uint32_t blocks = (units - i) / 8 < 16383 ? (units - i) / 8 : 16383;
    uint32_t asciiBlocks = 0;  // ASCII blocks in a row just before
    for (uint32_t k = 0; k < blocks; ++k, i += 8) {
      // After two ASCII blocks in a row, runs of ASCII go 32 units a time; mixed text never
      // pays for that test (nor for a per-block branch it would mispredict).
      if (asciiBlocks >= 2) {
        while (blocks - k >= 4) {
          const auto* q = reinterpret_cast<const __m128i*>(p + 2 * i);
          __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                                     _mm_or_si128(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)));
          if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, high), zero)) != 0xFFFF) break;
          k += 4;
          i += 32;
        }
        asciiBlocks = 0;
        if (k == blocks) break;
      }
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
      asciiBlocks = (asciiBlocks + 1) &
                    -static_cast<uint32_t>(
                        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) == 0xFFFF);
      __m128i ge80 = _mm_xor_si128(_mm_cmpeq_epi16(_mm_subs_epu16(v, x7f), zero),
                                   _mm_set1_epi16(-1));
      __m128i ge800 = _mm_xor_si128(_mm_cmpeq_epi16(_mm_subs_epu16(v, x7ff), zero),
                                    _mm_set1_epi16(-1));
      __m128i surrogate = _mm_cmpeq_epi16(_mm_and_si128(v, f800), d800);
      extra = _mm_sub_epi16(extra, _mm_add_epi16(ge80, ge800));
      extra = _mm_add_epi16(extra, surrogate);
      anySurrogate = _mm_or_si128(anySurrogate, surrogate);
    }
    n += blocks * 8u + SumUnits(extra);
  }
  *sawSurrogate = _mm_movemask_epi8(anySurrogate) != 0;
  for (uint32_t k = i; k < units; ++k) *sawSurrogate |= LoadUnit(p + 2 * k) - 0xD800u < 0x800u;
  return n + CountUtf8OfUtf16(p, units, i);
}

template <bool kWrite, bool kSse2>
__attribute__((always_inline)) inline Result Utf8ToUtf16Loop(const uint8_t* p, uint32_t length,
                                                             char16_t* out, uint32_t capacity,
                                                             uint32_t* produced) {
  const uint8_t* start = p;
  const uint8_t* end = p + length;
  uint32_t n = 0;
  uint32_t count = 0;
  if constexpr (!kWrite && kSse2) {
    // Counting is one vector pass; the validating walk is needed only for non-ASCII text.
    bool sawNonAscii = true;
    count = CountUtf16OfUtf8Sse2(start, length, &sawNonAscii);
    p = sawNonAscii ? start + ValidUtf8PrefixSse2(start, length) : end;
  }
  while (p < end) {
    uint32_t b = *p;
    if (b < 0x80) {
      if constexpr (kSse2) {
        while (end - p >= 16 && (!kWrite || capacity - n >= 16)) {
          uint32_t k = AsciiBlockToUtf16(p, kWrite ? out + n : nullptr);
          p += k;
          n += k;
          if (k != 16) break;
        }
        if (p == end) break;
        b = *p;
        if (b >= 0x80) continue;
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
      // A run of two-byte sequences (accented Latin, Greek, Cyrillic, ...) in one tight loop.
      for (;;) {
        if (end - p < 1 || (p[0] & 0xC0) != 0x80) return QEL_FAIL(QEL_E_MALFORMED);
        cp = (b & 0x1F) << 6 | (p[0] & 0x3F);
        if (cp < 0x80) return QEL_FAIL(QEL_E_MALFORMED);
        if (kWrite) {
          if (n == capacity) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
          out[n] = static_cast<char16_t>(cp);
        }
        ++n;
        p += 1;
        if (p == end || (*p & 0xE0) != 0xC0) break;
        b = *p++;
      }
      continue;
    } else if (b < 0xF0) {
      // A run of three-byte sequences (most of the BMP, CJK in particular). While four bytes
      // are left from the lead, one load checks the whole sequence: lead E0-EF, two
      // continuation bytes, and not overlong (lead E0 with a second byte below A0).
      while (end - p >= 3) {
        uint32_t w;
        std::memcpy(&w, p - 1, 4);
        if ((w & 0x00C0C0F0) != 0x008080E0 || (w & 0x200F) == 0) return QEL_FAIL(QEL_E_MALFORMED);
        if (kWrite) {
          if (n == capacity) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
          out[n] = static_cast<char16_t>((w & 0x0F) << 12 | (w >> 2 & 0xFC0) | (w >> 16 & 0x3F));
        }
        ++n;
        p += 2;
        uint32_t next = w >> 24;
        if ((next & 0xF0) != 0xE0) goto nextSequence;
        b = next;
        ++p;
      }
      for (;;) {
        if (end - p < 2 || (p[0] & 0xC0) != 0x80 || (p[1] & 0xC0) != 0x80) {
          return QEL_FAIL(QEL_E_MALFORMED);
        }
        // Overlong exactly when the lead is E0 and the next byte below A0.
        if (b == 0xE0 && p[0] < 0xA0) return QEL_FAIL(QEL_E_MALFORMED);
        if (kWrite) {
          if (n == capacity) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
          out[n] = static_cast<char16_t>((b & 0x0F) << 12 | (p[0] & 0x3F) << 6 | (p[1] & 0x3F));
        }
        ++n;
        p += 2;
        if (p == end || (*p & 0xF0) != 0xE0) break;
        b = *p++;
      }
    nextSequence:
      continue;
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
  }
  if constexpr (kWrite) {
    *produced = n;
  } else if constexpr (kSse2) {
    *produced = count;
  } else {
    *produced = CountUtf16OfUtf8(start, length, 0);
  }
  return QEL_OK;
}

template <bool kWrite, bool kSse2>
__attribute__((always_inline)) inline Result Utf16ToUtf8Loop(const uint8_t* p, uint32_t units,
                                                             uint8_t* out, uint32_t capacity,
                                                             uint32_t* produced) {
  bool sawSurrogate = true;
  uint64_t count = 0;
  if constexpr (!kWrite && kSse2) {
    // Counting is one vector pass; the validating walk is needed only when surrogates occur.
    count = CountUtf8OfUtf16Sse2(p, units, &sawSurrogate);
  }
  uint32_t i = sawSurrogate ? 0 : units;
  uint32_t n = 0;
  while (i < units) {
    uint32_t u = LoadUnit(p + 2 * i);
    if (u < 0x80) {
      if constexpr (kSse2) {
        while (units - i >= 16 && (!kWrite || capacity - n >= 16)) {
          uint32_t k = AsciiBlockFromUtf16(p + 2 * i, kWrite ? out + n : nullptr);
          i += k;
          n += k;
          if (k != 16) break;
        }
        if (i == units) break;
        u = LoadUnit(p + 2 * i);
        if (u >= 0x80) continue;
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
    if (u < 0x800) {
      // A run of units that take two bytes each.
      for (;;) {
        if constexpr (kWrite) {
          if (capacity - n < 2) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
          out[n] = static_cast<uint8_t>(0xC0 | u >> 6);
          out[n + 1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        }
        n += 2;
        if (i == units) break;
        u = LoadUnit(p + 2 * i);
        if (u - 0x80 >= 0x780) break;
        ++i;
      }
      continue;
    }
    if (u - 0xD800 >= 0x800) {
      // A run of units that take three bytes each (no surrogates).
      for (;;) {
        if constexpr (kWrite) {
          if (capacity - n < 3) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
          out[n] = static_cast<uint8_t>(0xE0 | u >> 12);
          out[n + 1] = static_cast<uint8_t>(0x80 | (u >> 6 & 0x3F));
          out[n + 2] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        }
        n += 3;
        if (i == units) break;
        u = LoadUnit(p + 2 * i);
        if (u < 0x800 || u - 0xD800 < 0x800) break;
        ++i;
      }
      continue;
    }
    if (u >= 0xDC00 || i == units) return QEL_FAIL(QEL_E_MALFORMED);
    uint32_t low = LoadUnit(p + 2 * i);
    if (low - 0xDC00 >= 0x400) return QEL_FAIL(QEL_E_MALFORMED);
    ++i;
    uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    if constexpr (kWrite) {
      if (capacity - n < 4) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
      out[n] = static_cast<uint8_t>(0xF0 | cp >> 18);
      out[n + 1] = static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F));
      out[n + 2] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
      out[n + 3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    }
    n += 4;
  }
  if constexpr (kWrite) {
    *produced = n;
  } else {
    if constexpr (!kSse2) count = CountUtf8OfUtf16(p, units, 0);
    if (count > UINT32_MAX) return QEL_FAIL(QEL_E_DOES_NOT_FIT_32);
    *produced = static_cast<uint32_t>(count);
  }
  return QEL_OK;
}

// One copy of each loop per (count or write) x (plain or SSE2), chosen at run time.
template <bool kWrite>
Result Utf8ToUtf16Plain(const uint8_t* p, uint32_t length, char16_t* out, uint32_t capacity,
                        uint32_t* produced) {
  return Utf8ToUtf16Loop<kWrite, false>(p, length, out, capacity, produced);
}
template <bool kWrite>
__attribute__((target("sse2"))) Result Utf8ToUtf16Sse2(const uint8_t* p, uint32_t length,
                                                        char16_t* out, uint32_t capacity,
                                                        uint32_t* produced) {
  return Utf8ToUtf16Loop<kWrite, true>(p, length, out, capacity, produced);
}
template <bool kWrite>
Result Utf16ToUtf8Plain(const uint8_t* p, uint32_t units, uint8_t* out, uint32_t capacity,
                        uint32_t* produced) {
  return Utf16ToUtf8Loop<kWrite, false>(p, units, out, capacity, produced);
}
template <bool kWrite>
__attribute__((target("sse2"))) Result Utf16ToUtf8Sse2(const uint8_t* p, uint32_t units,
                                                        uint8_t* out, uint32_t capacity,
                                                        uint32_t* produced) {
  return Utf16ToUtf8Loop<kWrite, true>(p, units, out, capacity, produced);
}

}  // namespace

Result Utf8ToUtf16(const uint8_t* source, uint32_t length, char16_t* out, uint32_t capacity,
                   uint32_t* produced) {
  if (kHaveSse2) {
    return out != nullptr ? Utf8ToUtf16Sse2<true>(source, length, out, capacity, produced)
                          : Utf8ToUtf16Sse2<false>(source, length, nullptr, 0, produced);
  }
  return out != nullptr ? Utf8ToUtf16Plain<true>(source, length, out, capacity, produced)
                        : Utf8ToUtf16Plain<false>(source, length, nullptr, 0, produced);
}

Result Utf16ToUtf8(const uint8_t* source, uint32_t units, uint8_t* out, uint32_t capacity,
                   uint32_t* produced) {
  if (kHaveSse2) {
    return out != nullptr ? Utf16ToUtf8Sse2<true>(source, units, out, capacity, produced)
                          : Utf16ToUtf8Sse2<false>(source, units, nullptr, 0, produced);
  }
  return out != nullptr ? Utf16ToUtf8Plain<true>(source, units, out, capacity, produced)
                        : Utf16ToUtf8Plain<false>(source, units, nullptr, 0, produced);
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
