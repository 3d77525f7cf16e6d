// Encoding codes of the conversion operations and what handles each: the platform's ANSI and
// OEM code pages (through ntdll), or the library's own decoders and encoders.
#pragma once

#include <cstdint>

namespace qel {

enum Encoding : uint32_t {
  kEncodingAnsi = 0,
  kEncodingLatin1 = 1,
  kEncodingOem = 2,
  kEncodingUtf8 = 4,
  kEncodingUtf16Le = 5,
  kEncodingUtf32Le = 6,
  kEncodingUtf16LeAlt = 7,
  kEncodingUtf32LeAlt = 8,
  kEncodingUtf16Be = 9,
  kEncodingUtf32Be = 10,
  kEncodingCount = 11,  // codes 3 and 11 and above are not supported
};

// True for every code the conversions accept.
constexpr bool IsSupportedEncoding(uint32_t e) { return e < kEncodingCount && e != 3; }
// True for the platform code pages (converted by ntdll, not by the library).
constexpr bool IsCodePageEncoding(uint32_t e) { return e == kEncodingAnsi || e == kEncodingOem; }
// True for supported encodings the library converts itself.
constexpr bool IsLibraryEncoding(uint32_t e) {
  return IsSupportedEncoding(e) && !IsCodePageEncoding(e);
}
// ANSI, ISO-8859-1 and OEM: one byte per character.
constexpr bool IsSingleByteEncoding(uint32_t e) { return e <= kEncodingOem; }

// The largest code point any encoder writes; decoders may produce more, encoders refuse it.
inline constexpr uint32_t kMaxCodePoint = 0x10FFFF;

}  // namespace qel
