// Integer and floating-point text for the facet's number slots.
#include "format/number_text.h"

#include "format/float_text.h"
#include "format/format_sink.h"
#include "format/integer_text.h"
#include "util/output_string.h"

namespace qel {

template <class Char>
Result FormatIntegerText(QelMutableStringRefBase2* out, uint64_t value, bool isSigned,
                         uint32_t base, uint32_t width) {
  if (out == nullptr || out->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (base == 0) base = 10;
  // Base 1 would never finish dividing; letters run out after 36.
  if (base < 2 || base > 36) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  bool negative = false;
  if (base != 10) {
    // The lowest width x 8 bits; a width of 8 or more keeps all 64.
    if (width < 8) value &= (uint64_t{1} << (width * 8)) - 1;
  } else if (isSigned && static_cast<int64_t>(value) < 0) {
    negative = true;
    value = 0 - value;
  }
  OutputString<Char> text(out);
  QEL_TRY(text.Resize(0));
  FormatDirective cleared{};
  IntegerScratch<Char> scratch;
  BufferSink<Char> sink(out);
  return sink.WriteField(IntegerField(cleared, value, negative, base, scratch));
}

template <class Char>
Result FormatDoubleText(QelMutableStringRefBase2* out, double value, uint32_t digits) {
  if (out == nullptr || out->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  FormatDirective d{};
  d.conversion = 'e';
  d.hasPrecision = 1;
  // Zero digits wraps to the largest precision, which the floating-point rule caps at 20.
  d.precision = digits - 1;
  Char storage[kFloatTextRoom];
  Field<Char> f;
  QEL_TRY(FloatField(d, value, storage, &f));
  BufferSink<Char> sink(out);
  return sink.WriteField(f);
}

template Result FormatIntegerText<char>(QelMutableStringRefBase2*, uint64_t, bool, uint32_t,
                                        uint32_t);
template Result FormatIntegerText<char16_t>(QelMutableStringRefBase2*, uint64_t, bool, uint32_t,
                                            uint32_t);
template Result FormatDoubleText<char>(QelMutableStringRefBase2*, double, uint32_t);
template Result FormatDoubleText<char16_t>(QelMutableStringRefBase2*, double, uint32_t);

}  // namespace qel
