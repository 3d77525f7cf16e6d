// Interface 6 slots 7-22: thin forwarding to the engine, the parsers and the number text.
#include "format/format_slots.h"

#include "format/format_engine.h"
#include "format/number_parsers.h"
#include "format/number_text.h"

namespace qel {

namespace {
uint64_t Join(uint32_t low, uint32_t high) { return (uint64_t{high} << 32) | low; }
}  // namespace

// FormatToBufferW receives the charset, destination, format and argument pointer unchanged. The
// four format slots differ only in character width and in whether output goes to an output-string
// record or to a TextWriter.
Result FormatToBufferWSlot(QelStringServices*, uint32_t charset, QelMutableStringRefBase2* out,
                           const char16_t* format, const void* arguments) {
  return FormatToBufferW(charset, out, format, arguments);
}
// This is the 8-bit counterpart of the slot above; the format text is read as char.
Result FormatToBufferSlot(QelStringServices*, uint32_t charset, QelMutableStringRefBase2* out,
                          const char* format, const void* arguments) {
  return FormatToBuffer(charset, out, format, arguments);
}
// FormatToWriterW receives the arguments unchanged and writes to the given writer instead of
// replacing a record's content.
Result FormatToWriterWSlot(QelStringServices*, uint32_t charset, TextWriter* writer,
                           const char16_t* format, const void* arguments) {
  return FormatToWriterW(charset, writer, format, arguments);
}
Result FormatToWriterSlot(QelStringServices*, uint32_t charset, TextWriter* writer,
                          const char* format, const void* arguments) {
  return FormatToWriter(charset, writer, format, arguments);
}

// The width goes through as given, so ParseSigned refuses anything but 1, 2, 4 or 8 before it
// reads the text.
Result ParseSignedWSlot(QelStringServices*, int64_t* value, const char16_t* text, uint32_t length,
                        uint32_t base, const char16_t** stop, uint32_t width) {
  return ParseSigned(value, text, length, base, stop, width);
}
Result ParseSignedSlot(QelStringServices*, int64_t* value, const char* text, uint32_t length,
                       uint32_t base, const char** stop, uint32_t width) {
  return ParseSigned(value, text, length, base, stop, width);
}
// The last parameter is dropped because ParseUnsigned has no width: results always span the full
// 64 bits.
Result ParseUnsignedWSlot(QelStringServices*, uint64_t* value, const char16_t* text,
                          uint32_t length, uint32_t base, const char16_t** stop, uint32_t) {
  return ParseUnsigned(value, text, length, base, stop);
}
Result ParseUnsignedSlot(QelStringServices*, uint64_t* value, const char* text, uint32_t length,
                         uint32_t base, const char** stop, uint32_t) {
  return ParseUnsigned(value, text, length, base, stop);
}
// A mode of 1 is what lets ParseDouble accept the inf, infinity and nan words.
Result ParseDoubleWSlot(QelStringServices*, double* value, const char16_t* text, uint32_t length,
                        const char16_t** stop, uint32_t mode) {
  return ParseDouble(value, text, length, stop, mode);
}
Result ParseDoubleSlot(QelStringServices*, double* value, const char* text, uint32_t length,
                       const char** stop, uint32_t mode) {
  return ParseDouble(value, text, length, stop, mode);
}

// Signed only matters in base 10. There, low 0xFFFFFFFF with high 0xFFFFFFFF prints as -1. In base
// 16 with width 1, low 0xFF and high 0 prints as "ff".
Result FormatSignedWSlot(QelStringServices*, QelMutableStringRefBase2* out, uint32_t low,
                         uint32_t high, uint32_t base, uint32_t width) {
  return FormatIntegerText<char16_t>(out, Join(low, high), true, base, width);
}
// With isSigned false, low 0xFFFFFFFF and high 0xFFFFFFFF in base 10 prints as
// 18446744073709551615.
Result FormatUnsignedWSlot(QelStringServices*, QelMutableStringRefBase2* out, uint32_t low,
                           uint32_t high, uint32_t base, uint32_t width) {
  return FormatIntegerText<char16_t>(out, Join(low, high), false, base, width);
}
Result FormatSignedSlot(QelStringServices*, QelMutableStringRefBase2* out, uint32_t low,
                        uint32_t high, uint32_t base, uint32_t width) {
  return FormatIntegerText<char>(out, Join(low, high), true, base, width);
}
Result FormatUnsignedSlot(QelStringServices*, QelMutableStringRefBase2* out, uint32_t low,
                          uint32_t high, uint32_t base, uint32_t width) {
  return FormatIntegerText<char>(out, Join(low, high), false, base, width);
}
// The digits argument becomes the %e precision minus one, so 3 digits gives one digit before the
// point and two after.
Result FormatDoubleWSlot(QelStringServices*, QelMutableStringRefBase2* out, double value,
                         uint32_t digits) {
  return FormatDoubleText<char16_t>(out, value, digits);
}
Result FormatDoubleSlot(QelStringServices*, QelMutableStringRefBase2* out, double value,
                        uint32_t digits) {
  return FormatDoubleText<char>(out, value, digits);
}

}  // namespace qel
