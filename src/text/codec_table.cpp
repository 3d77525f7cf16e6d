// Every (source, target) pair of library encodings: the generic decoder-encoder loop, with the
// UTF-8 / UTF-16 / ISO-8859-1 fast paths slotted in where they apply.
#include "text/codec_table.h"

#include <iterator>
#include <utility>

#include "text/codecs.h"
#include "text/encoding.h"
#include "text/utf8_utf16.h"

namespace qel {

namespace {

using namespace codecs;

// Decodes one code point at a time and re-encodes it; with a null `out` it only sizes, and
// `*produced` is set only on success. Example: UTF-32LE bytes 41 00 00 00 00 F6 01 00 to UTF-16LE:
// 8 % 4 is 0, then 0x41 and 0x1F600 take 2 and 4 bytes, so `*produced` is 6.
template <class Decoder, class Encoder>
Result Generic(const uint8_t* p, uint32_t length, uint8_t* out, uint32_t capacity,
               uint32_t* produced) {
  // Checked up front so each decoder call can read a whole unit without testing how many bytes
  // remain.
  if (length % Decoder::kUnit != 0) return QEL_FAIL(QEL_E_MALFORMED);
  const uint8_t* end = p + length;
  uint32_t n = 0;
  while (p < end) {
    uint32_t cp;
    int got = Decoder::Next(p, end, cp);
    if (got < 0) return QEL_FAIL(QEL_E_MALFORMED);
    // The decoder skipped input without output (a stray UTF-8 continuation byte); p has already
    // moved, so the loop still advances.
    if (got == 0) continue;
    int size = Encoder::Size(cp);
    // Encoders refuse code points above 0x10FFFF, which the UTF-8 and UTF-32 decoders can yield.
    if (size < 0) return QEL_FAIL(QEL_E_MALFORMED);
    uint32_t s = static_cast<uint32_t>(size);
    if (out != nullptr) {
      // While writing, n never exceeds capacity, so this subtraction cannot wrap; nothing is
      // written for a character that does not fully fit.
      if (capacity - n < s) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
      Encoder::Put(out + n, cp);
    } else if (s > UINT32_MAX - n) {
      return QEL_FAIL(QEL_E_DOES_NOT_FIT_32);
    }
    n += s;
  }
  *produced = n;
  return QEL_OK;
}

// Adapters from the unit-counted fast paths to the byte-counted converter shape.
Result FastUtf8ToUtf16(const uint8_t* p, uint32_t length, uint8_t* out, uint32_t capacity,
                       uint32_t* produced) {
  uint32_t units = 0;
  // An odd capacity loses its last byte here, since only whole char16_t units can be written.
  QEL_TRY(Utf8ToUtf16(p, length, reinterpret_cast<char16_t*>(out), capacity / 2, &units));
  *produced = units * 2;
  return QEL_OK;
}
Result FastLatin1ToUtf16(const uint8_t* p, uint32_t length, uint8_t* out, uint32_t capacity,
                         uint32_t* produced) {
  uint32_t units = 0;
  // Latin-1 maps one byte to one unit, so this bound keeps units * 2 within 32 bits: 0x7FFFFFFF
  // bytes give 0xFFFFFFFE.
  if (length > UINT32_MAX / 2) return QEL_FAIL(QEL_E_DOES_NOT_FIT_32);
  QEL_TRY(Latin1ToUtf16(p, length, reinterpret_cast<char16_t*>(out), capacity / 2, &units));
  *produced = units * 2;
  return QEL_OK;
}
Result FastUtf16ToUtf8(const uint8_t* p, uint32_t length, uint8_t* out, uint32_t capacity,
                       uint32_t* produced) {
  // An odd byte count is malformed, just as Generic's kUnit check makes it for a UTF-16 source.
  if (length % 2 != 0) return QEL_FAIL(QEL_E_MALFORMED);
  return Utf16ToUtf8(p, length / 2, out, capacity, produced);
}
template <bool kBigEndian>
Result FastUtf16ToUtf16Le(const uint8_t* p, uint32_t length, uint8_t* out, uint32_t capacity,
                          uint32_t* produced) {
  if (length % 2 != 0) return QEL_FAIL(QEL_E_MALFORMED);
  uint32_t units = 0;
  QEL_TRY(Utf16ToUtf16(p, length / 2, kBigEndian, reinterpret_cast<char16_t*>(out),
                       capacity / 2, &units));
  *produced = units * 2;
  return QEL_OK;
}

// Decoder and encoder per code; codes 0, 2 and 3 have none here.
template <uint32_t kCode>
struct Codec;
template <>
struct Codec<kEncodingLatin1> {
  using D = Latin1Decoder;
  using E = Latin1Encoder;
};
template <>
struct Codec<kEncodingUtf8> {
  using D = Utf8Decoder;
  using E = Utf8Encoder;
};
template <>
struct Codec<kEncodingUtf16Le> {
  using D = Utf16Decoder<false>;
  using E = Utf16Encoder<false>;
};
template <>
struct Codec<kEncodingUtf16LeAlt> : Codec<kEncodingUtf16Le> {};
template <>
struct Codec<kEncodingUtf32Le> {
  using D = Utf32Decoder<false>;
  using E = Utf32Encoder<false>;
};
template <>
struct Codec<kEncodingUtf32LeAlt> : Codec<kEncodingUtf32Le> {};
template <>
struct Codec<kEncodingUtf16Be> {
  using D = Utf16Decoder<true>;
  using E = Utf16Encoder<true>;
};
template <>
struct Codec<kEncodingUtf32Be> {
  using D = Utf32Decoder<true>;
  using E = Utf32Encoder<true>;
};

constexpr bool IsUtf16Le(uint32_t e) { return e == kEncodingUtf16Le || e == kEncodingUtf16LeAlt; }

// The first matching fast path wins and every other pair gets Generic. The branches have no else,
// so the last line is instantiated for every pair; Pick therefore only accepts codes with a Codec
// specialization. UTF-16BE to UTF-8, for one, falls through to Generic.
template <uint32_t kSource, uint32_t kTarget>
constexpr Converter Pick() {
  if constexpr (IsUtf16Le(kTarget) && kSource == kEncodingUtf8) return &FastUtf8ToUtf16;
  if constexpr (IsUtf16Le(kTarget) && kSource == kEncodingLatin1) return &FastLatin1ToUtf16;
  if constexpr (IsUtf16Le(kTarget) && IsUtf16Le(kSource)) return &FastUtf16ToUtf16Le<false>;
  if constexpr (IsUtf16Le(kTarget) && kSource == kEncodingUtf16Be) return &FastUtf16ToUtf16Le<true>;
  if constexpr (IsUtf16Le(kSource) && kTarget == kEncodingUtf8) return &FastUtf16ToUtf8;
  return &Generic<typename Codec<kSource>::D, typename Codec<kTarget>::E>;
}

// The eight codes that have a Codec; ANSI, OEM and code 3 are absent, so their rows and columns
// stay null.
constexpr uint32_t kLibraryCodes[] = {kEncodingLatin1,     kEncodingUtf8,      kEncodingUtf16Le,
                                      kEncodingUtf32Le,    kEncodingUtf16LeAlt, kEncodingUtf32LeAlt,
                                      kEncodingUtf16Be,    kEncodingUtf32Be};

template <uint32_t kSource, size_t... kI>
constexpr void FillRow(Converter (&row)[kEncodingCount], std::index_sequence<kI...>) {
  ((row[kLibraryCodes[kI]] = Pick<kSource, kLibraryCodes[kI]>()), ...);
}

template <size_t... kI>
constexpr auto MakeTable(std::index_sequence<kI...> seq) {
  // The array is wrapped so the constexpr function can return it by value; table{} leaves every
  // unfilled entry a null pointer.
  struct Table {
    Converter at[kEncodingCount][kEncodingCount];
  } table{};
  (FillRow<kLibraryCodes[kI]>(table.at[kLibraryCodes[kI]], seq), ...);
  return table;
}

constexpr auto kTable = MakeTable(std::make_index_sequence<std::size(kLibraryCodes)>());

}  // namespace

Converter FindConverter(uint32_t source, uint32_t target) {
  // Out-of-range codes are rejected before indexing; in-range codes without converters, such as
  // FindConverter(2, 4), read a null entry.
  if (source >= kEncodingCount || target >= kEncodingCount) return nullptr;
  return kTable.at[source][target];
}

}  // namespace qel
