// Interface 6 slots 1-6: the conversion operations behind the host's calling convention.
#include "text/charset.h"
#include "text/text_slots.h"

namespace qel {

Result SlotGetUtf16Length(QelStringServices*, uint32_t* count, const uint8_t* bytes,
                          uint32_t length, uint32_t encoding) {
  // The length slots forward straight to the conversion operations, which reject a null count
  // themselves.
  return GetUtf16Length(count, bytes, length, encoding);
}

Result SlotToUtf16(QelStringServices*, QelMutableStringRefBase2* out, const uint8_t* bytes,
                   uint32_t length, uint32_t encoding) {
  // Only this record check runs here: the encoding, the source and the length are validated by
  // ToUtf16.
  if (out == nullptr || out->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  OutputText16 writer(out);
  return ToUtf16(writer, bytes, length, encoding);
}

Result SlotGetEncodedLength(QelStringServices*, uint32_t* count, const QelChar16* text,
                            uint32_t length, uint32_t encoding) {
  return GetEncodedLength(count, text, length, encoding);
}

Result SlotFromUtf16(QelStringServices*, QelMutableStringRefBase2* out, const QelChar16* text,
                     uint32_t length, uint32_t encoding) {
  if (out == nullptr || out->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  // Byte outputs are wrapped as 8-bit writers, while the UTF-16 slots wrap theirs as 16-bit
  // writers.
  OutputText8 writer(out);
  return FromUtf16(writer, text, length, encoding);
}

// The target comes before the source, as in the host's signature, and the same order is kept for
// GetRecodedLength and Recode.
Result SlotGetRecodedLength(QelStringServices*, uint32_t* count, const uint8_t* bytes,
                            uint32_t length, uint32_t targetEncoding, uint32_t sourceEncoding) {
  return GetRecodedLength(count, bytes, length, targetEncoding, sourceEncoding);
}

Result SlotRecode(QelStringServices*, QelMutableStringRefBase2* out, const uint8_t* bytes,
                  uint32_t length, uint32_t targetEncoding, uint32_t sourceEncoding) {
  if (out == nullptr || out->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  OutputText8 writer(out);
  return Recode(writer, bytes, length, targetEncoding, sourceEncoding);
}

}  // namespace qel
