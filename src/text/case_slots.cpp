// Interface 6 slots 23-27: case mapping, comparison without case and wildcard matching.
#include "text/case_map.h"
#include "text/text_slots.h"
#include "text/wildcard.h"

namespace qel {

namespace {

// On any failure, whether from validation or from WildcardMatch, `*matched` is left as it was.
Result Match(uint8_t* matched, const QelChar16* pattern, uint32_t patternLength,
             const QelChar16* text, uint32_t textLength, bool ignoreCase) {
  if (matched == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  // A null pattern or text is accepted only with length 0 or the zero-terminated marker;
  // ViewLength turns both into an empty view.
  if ((pattern == nullptr && patternLength != 0 && patternLength != UINT32_MAX) ||
      (text == nullptr && textLength != 0 && textLength != UINT32_MAX)) {
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  }
  bool result = false;
  // QEL_TRY returns WildcardMatch's failure before `*matched` is written.
  QEL_TRY(WildcardMatch(pattern, ViewLength(pattern, patternLength), text,
                        ViewLength(text, textLength), ignoreCase, &result));
  *matched = result ? 1 : 0;
  return QEL_OK;
}

}  // namespace

// The services pointer is not read. A missing record, or one without a table, is refused before a
// writer is built around it; the other checks happen in ToLower.
Result SlotToLower(QelStringServices*, uint32_t flags, QelMutableStringRefBase2* out,
                   const QelChar16* source, uint32_t length) {
  if (out == nullptr || out->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  OutputText16 writer(out);
  return ToLower(flags, writer, source, length);
}

Result SlotToUpper(QelStringServices*, uint32_t flags, QelMutableStringRefBase2* out,
                   const QelChar16* source, uint32_t length) {
  if (out == nullptr || out->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  OutputText16 writer(out);
  return ToUpper(flags, writer, source, length);
}

// The flags argument is not read and there is no failure path: the comparison result goes back as
// it is.
int32_t SlotCompareNoCase(QelStringServices*, uint32_t, const QelChar16* first,
                          uint32_t firstLength, const QelChar16* second, uint32_t secondLength) {
  return CompareNoCase(first, firstLength, second, secondLength);
}

Result SlotWildcardMatch(QelStringServices*, uint8_t* matched, const QelChar16* pattern,
                         uint32_t patternLength, const QelChar16* text, uint32_t textLength) {
  // Case-sensitive form; the other form passes true so that WildcardMatch ignores case.
  return Match(matched, pattern, patternLength, text, textLength, false);
}

Result SlotWildcardMatchNoCase(QelStringServices*, uint8_t* matched, const QelChar16* pattern,
                               uint32_t patternLength, const QelChar16* text,
                               uint32_t textLength) {
  return Match(matched, pattern, patternLength, text, textLength, true);
}

}  // namespace qel
