// Floating-point text through the C runtime in the "C" locale.
#include "format/float_text.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace qel {

namespace {

// Created on first use and kept for the life of the process; shared by all threads (uselocale
// only changes the calling thread's locale).
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

uint32_t NonFinite(const FormatDirective& d, uint64_t bits, char* text, uint32_t* signLength) {
  const bool nan = (bits & 0x000FFFFFFFFFFFFFull) != 0;
  const bool negative = (bits >> 63) != 0;
  uint32_t n = 0;
  // NaN never takes a minus sign, whatever its sign bit says.
  if (negative && !nan) text[n++] = '-';
  else if (d.plus) text[n++] = '+';
  else if (d.space) text[n++] = ' ';
  *signLength = n;
  std::memcpy(text + n, nan ? "nan" : "inf", 3);
  return n + 3;
}

}  // namespace

Result FloatText(const FormatDirective& d, double value, char* text, uint32_t* length,
                 uint32_t* signLength) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  if (((bits >> 52) & 0x7FF) == 0x7FF) {
    *length = NonFinite(d, bits, text, signLength);
    return QEL_OK;
  }
  // The directive handed to the runtime keeps the flags that shape the number itself; left,
  // zero and the width are applied by the caller.
  char directive[16];
  uint32_t n = 0;
  directive[n++] = '%';
  if (d.plus) directive[n++] = '+';
  if (d.space) directive[n++] = ' ';
  if (d.alternate) directive[n++] = '#';
  directive[n++] = '.';
  const uint32_t precision = d.hasPrecision ? (d.precision < 20 ? d.precision : 20) : 6;
  if (precision >= 10) directive[n++] = static_cast<char>('0' + precision / 10);
  directive[n++] = static_cast<char>('0' + precision % 10);
  directive[n++] = static_cast<char>(d.conversion);
  directive[n] = 0;

  locale_t c = CLocale();
  if (c == static_cast<locale_t>(nullptr)) return QEL_FAIL(QEL_E_MALFORMED);
  locale_t previous = uselocale(c);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int produced = std::snprintf(text, kFloatTextRoom, directive, value);
#pragma GCC diagnostic pop
  uselocale(previous);
  if (produced < 0 || static_cast<uint32_t>(produced) >= kFloatTextRoom)
    return QEL_FAIL(QEL_E_MALFORMED);
  *length = static_cast<uint32_t>(produced);
  *signLength = (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
  return QEL_OK;
}

}  // namespace qel
