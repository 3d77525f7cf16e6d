// The library's decoders and encoders, one code point at a time. Every conversion between two
// library encodings is a decoder followed by an encoder (codec_table.cpp instantiates each
// pair); the fast paths of utf8_utf16.cpp must agree with these exactly.
//
// Decoder::Next(p, end, cp) reads one unit sequence at p (p < end): 1 with the code point in cp,
// 0 for bytes skipped without output, -1 for malformed input; p moves past what was read.
// Decoder::kUnit is the byte length the source must be a multiple of.
// Encoder::Size(cp) is the byte count of cp, or -1 when the encoding cannot represent it;
// Encoder::Put(q, cp) writes exactly Size(cp) bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "text/encoding.h"

namespace qel::codecs {

inline uint16_t Load16(const uint8_t* p, bool bigEndian) {
  return bigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1])
                   : static_cast<uint16_t>(p[1] << 8 | p[0]);
}
inline uint32_t Load32(const uint8_t* p, bool bigEndian) {
  return bigEndian ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                   : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
}

struct Latin1Decoder {
  static constexpr uint32_t kUnit = 1;
  static int Next(const uint8_t*& p, const uint8_t*, uint32_t& cp) {
    cp = *p++;
    return 1;
  }
};

// UTF-8 with up to three continuation bytes. Overlong forms, truncated sequences, a missing
// continuation byte and lead bytes F8-FF are malformed; a stray continuation byte is skipped.
// Surrogates and values up to 0x1FFFFF are passed on for the encoder to judge.
struct Utf8Decoder {
  static constexpr uint32_t kUnit = 1;
  static int Next(const uint8_t*& p, const uint8_t* end, uint32_t& cp) {
    uint32_t b = *p++;
    if (b < 0x80) {
      cp = b;
      return 1;
    }
    if (b < 0xC0) return 0;
    int extra;
    uint32_t minimum;
    if (b < 0xE0) {
      extra = 1, minimum = 0x80, b &= 0x1F;
    } else if (b < 0xF0) {
      extra = 2, minimum = 0x800, b &= 0x0F;
    } else if (b < 0xF8) {
      extra = 3, minimum = 0x10000, b &= 0x07;
    } else {
      return -1;
    }
    if (end - p < extra) return -1;
    for (int i = 0; i < extra; ++i) {
      uint32_t c = p[i];
      if ((c & 0xC0) != 0x80) return -1;
      b = b << 6 | (c & 0x3F);
    }
    if (b < minimum) return -1;
    p += extra;
    cp = b;
    return 1;
  }
};

// UTF-16 in either byte order; surrogates must pair up.
template <bool kBigEndian>
struct Utf16Decoder {
  static constexpr uint32_t kUnit = 2;
  static int Next(const uint8_t*& p, const uint8_t* end, uint32_t& cp) {
    uint32_t u = Load16(p, kBigEndian);
    p += 2;
    if (u - 0xD800 >= 0x800) {
      cp = u;
      return 1;
    }
    if (u >= 0xDC00 || end - p < 2) return -1;
    uint32_t low = Load16(p, kBigEndian);
    if (low - 0xDC00 >= 0x400) return -1;
    p += 2;
    cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    return 1;
  }
};

// UTF-32 in either byte order; values are taken as they are.
template <bool kBigEndian>
struct Utf32Decoder {
  static constexpr uint32_t kUnit = 4;
  static int Next(const uint8_t*& p, const uint8_t*, uint32_t& cp) {
    cp = Load32(p, kBigEndian);
    p += 4;
    return 1;
  }
};

// ISO-8859-1: code points below 256 as themselves, other characters as '?'. Values above
// 0x10FFFF are no characters at all and are refused like in every other encoder.
struct Latin1Encoder {
  static int Size(uint32_t cp) { return cp > kMaxCodePoint ? -1 : 1; }
  static uint8_t* Put(uint8_t* q, uint32_t cp) {
    *q++ = cp < 0x100 ? static_cast<uint8_t>(cp) : '?';
    return q;
  }
};

struct Utf8Encoder {
  static int Size(uint32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : cp <= kMaxCodePoint ? 4 : -1;
  }
  static uint8_t* Put(uint8_t* q, uint32_t cp) {
    if (cp < 0x80) {
      *q++ = static_cast<uint8_t>(cp);
    } else if (cp < 0x800) {
      *q++ = static_cast<uint8_t>(0xC0 | cp >> 6);
      *q++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *q++ = static_cast<uint8_t>(0xE0 | cp >> 12);
      *q++ = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
      *q++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    } else {
      *q++ = static_cast<uint8_t>(0xF0 | cp >> 18);
      *q++ = static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F));
      *q++ = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
      *q++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    }
    return q;
  }
};

// UTF-16: a unit up to 0xFFFF (surrogate values passed on as single units), a pair above.
template <bool kBigEndian>
struct Utf16Encoder {
  static int Size(uint32_t cp) { return cp < 0x10000 ? 2 : cp <= kMaxCodePoint ? 4 : -1; }
  static void Store(uint8_t* q, uint32_t u) {
    q[kBigEndian ? 0 : 1] = static_cast<uint8_t>(u >> 8);
    q[kBigEndian ? 1 : 0] = static_cast<uint8_t>(u);
  }
  static uint8_t* Put(uint8_t* q, uint32_t cp) {
    if (cp < 0x10000) {
      Store(q, cp);
      return q + 2;
    }
    cp -= 0x10000;
    Store(q, 0xD800 + (cp >> 10));
    Store(q + 2, 0xDC00 + (cp & 0x3FF));
    return q + 4;
  }
};

template <bool kBigEndian>
struct Utf32Encoder {
  static int Size(uint32_t cp) { return cp > kMaxCodePoint ? -1 : 4; }
  static uint8_t* Put(uint8_t* q, uint32_t cp) {
    for (int i = 0; i < 4; ++i) {
      q[kBigEndian ? 3 - i : i] = static_cast<uint8_t>(cp >> (8 * i));
    }
    return q + 4;
  }
};

}  // namespace qel::codecs
