// The string directives' fields: text of the output width written as is, text of the other
// width converted through the character-set code on the fly, "(null)" for null pointers, all
// cut to the precision and padded with blanks to the width (the zero flag does not apply).
#pragma once

#include <cstdint>

#include "format/format_directive.h"
#include "format/format_sink.h"
#include "format/scratch_text.h"
#include "text/charset.h"

namespace qel {

// A given length meaning "zero-terminated".
inline constexpr uint32_t kZeroTerminated = UINT32_MAX;

// The number of source units to take: the given length, or the zero-terminated length counted
// no further than the precision; a given length is cut to the precision too.
template <class T>
uint32_t SourceLength(const FormatDirective& d, const T* s, uint32_t given) {
  if (given != kZeroTerminated) return d.hasPrecision && d.precision < given ? d.precision : given;
  const uint32_t limit = d.hasPrecision ? d.precision : UINT32_MAX;
  uint32_t n = 0;
  while (n < limit && s[n] != 0) ++n;
  return n;
}

// Text of the output width, left- or right-justified in blanks.
template <class Char, class Sink>
[[nodiscard]] Result WriteText(Sink& sink, const FormatDirective& d, const Char* text,
                               uint32_t length) {
  Field<Char> f;
  f.body = text;
  f.bodyLength = length;
  const uint32_t pad = d.width > length ? d.width - length : 0;
  if (d.left) f.trailBlanks = pad;
  else f.leadBlanks = pad;
  return sink.WriteField(f);
}

// "(null)", cut to a precision below six.
template <class Char, class Sink>
[[nodiscard]] Result WriteNull(Sink& sink, const FormatDirective& d) {
  static constexpr Char kNull[] = {'(', 'n', 'u', 'l', 'l', ')'};
  return WriteText(sink, d, kNull, d.hasPrecision && d.precision < 6 ? d.precision : 6);
}

// 8-bit text in `charset` written to wide output.
template <class Sink>
[[nodiscard]] Result WriteDecoded(Sink& sink, const FormatDirective& d, const uint8_t* bytes,
                                  uint32_t length, uint32_t charset, bool wasCut) {
  // A precision that cuts a UTF-8 sequence short backs off to the sequence's start rather
  // than failing the whole operation on a malformed tail.
  if (wasCut && charset == 4)
    while (length != 0 && (bytes[length] & 0xC0) == 0x80) --length;
  ScratchText<char16_t> converted;
  OutputText16 out(converted.Record());
  QEL_TRY(AppendAsUtf16(out, bytes, length, charset));
  return WriteText(sink, d, converted.Data(), converted.Length());
}

// UTF-16 text written to narrow output in `charset`.
template <class Sink>
[[nodiscard]] Result WriteEncoded(Sink& sink, const FormatDirective& d, const char16_t* text,
                                  uint32_t length, uint32_t charset, bool wasCut) {
  // Never split a surrogate pair at the precision.
  if (wasCut && length != 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  ScratchText<char> converted;
  OutputText8 out(converted.Record());
  QEL_TRY(AppendFromUtf16(out, text, length, charset));
  return WriteText(sink, d, converted.Data(), converted.Length());
}

// 8-bit text in the ANSI code page re-encoded into `charset` for narrow output.
template <class Sink>
[[nodiscard]] Result WriteRecoded(Sink& sink, const FormatDirective& d, const uint8_t* bytes,
                                  uint32_t length, uint32_t charset) {
  ScratchText<char16_t> wide;
  OutputText16 middle(wide.Record());
  QEL_TRY(AppendAsUtf16(middle, bytes, length, 0));
  return WriteEncoded(sink, d, wide.Data(), wide.Length(), charset, false);
}

}  // namespace qel
