// Floating-point text for the `e E f g G` directives. Finite values go through the C runtime
// in a "C" locale created once per process, so a host's setlocale never changes the decimal
// point; infinity and NaN are spelled by the engine itself.
#pragma once

#include <cstdint>

#include "format/format_directive.h"
#include "format/format_sink.h"
#include "module/result.h"

namespace qel {

// Enough for %.20f of the largest double (309 integer digits, point, 20 decimals, sign).
inline constexpr uint32_t kFloatTextRoom = 400;

// Writes the text of `value` without any padding to `text` (kFloatTextRoom characters) and its
// length to *length; *signLength is 1 when the text starts with a sign character. Precision is
// min(precision, 20), or 6 without one. 0xE0010045 when the runtime fails.
[[nodiscard]] Result FloatText(const FormatDirective& d, double value, char* text,
                               uint32_t* length, uint32_t* signLength);

// The whole field of a floating-point directive. The width is applied here, never by the
// runtime, so a huge width cannot make the runtime ask for memory of that size; `storage`
// holds the text (kFloatTextRoom characters).
template <class Char>
[[nodiscard]] Result FloatField(const FormatDirective& d, double value, Char* storage,
                                Field<Char>* f) {
  uint32_t length = 0, sign = 0;
  if constexpr (sizeof(Char) == 1) {
    QEL_TRY(FloatText(d, value, reinterpret_cast<char*>(storage), &length, &sign));
  } else {
    char text[kFloatTextRoom];
    QEL_TRY(FloatText(d, value, text, &length, &sign));
    for (uint32_t i = 0; i < length; ++i) storage[i] = static_cast<Char>(text[i]);
  }
  const uint32_t pad = d.width > length ? d.width - length : 0;
  *f = Field<Char>{};
  if (d.left) {
    f->body = storage;
    f->bodyLength = length;
    f->trailBlanks = pad;
  } else if (d.zero) {
    f->head = storage;
    f->headLength = sign;
    f->fillCount = pad;
    f->body = storage + sign;
    f->bodyLength = length - sign;
  } else {
    f->leadBlanks = pad;
    f->body = storage;
    f->bodyLength = length;
  }
  return QEL_OK;
}

}  // namespace qel
