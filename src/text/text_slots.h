// The text operations as interface 6 slots (the facet table in fs/string_facet.cpp points at
// these). Each checks nothing beyond what the operation behind it checks.
#pragma once

#include <qel/qel.h>

namespace qel {

// Every slot takes the services object first; the encoding arguments of the conversion slots are
// codes from encoding.h.
Result SlotGetUtf16Length(QelStringServices* self, uint32_t* count, const uint8_t* bytes,
                          uint32_t length, uint32_t encoding);
Result SlotToUtf16(QelStringServices* self, QelMutableStringRefBase2* out, const uint8_t* bytes,
                   uint32_t length, uint32_t encoding);
Result SlotGetEncodedLength(QelStringServices* self, uint32_t* count, const QelChar16* text,
                            uint32_t length, uint32_t encoding);
Result SlotFromUtf16(QelStringServices* self, QelMutableStringRefBase2* out,
                     const QelChar16* text, uint32_t length, uint32_t encoding);
// The target code precedes the source code here and in SlotRecode; both are uint32_t, so a swapped
// call still compiles.
Result SlotGetRecodedLength(QelStringServices* self, uint32_t* count, const uint8_t* bytes,
                            uint32_t length, uint32_t targetEncoding, uint32_t sourceEncoding);
Result SlotRecode(QelStringServices* self, QelMutableStringRefBase2* out, const uint8_t* bytes,
                  uint32_t length, uint32_t targetEncoding, uint32_t sourceEncoding);

// Here and in SlotToUpper, `flags` comes before the output reference, unlike the conversion slots,
// where the output follows the services object directly.
Result SlotToLower(QelStringServices* self, uint32_t flags, QelMutableStringRefBase2* out,
                   const QelChar16* source, uint32_t length);
Result SlotToUpper(QelStringServices* self, uint32_t flags, QelMutableStringRefBase2* out,
                   const QelChar16* source, uint32_t length);
// Returns int32_t rather than a Result, so this slot has no status through which to report
// failure; `reserved` sits between the services object and the first string.
int32_t SlotCompareNoCase(QelStringServices* self, uint32_t reserved, const QelChar16* first,
                          uint32_t firstLength, const QelChar16* second, uint32_t secondLength);
// The match outcome is written through `matched` as a byte, separate from the returned Result.
Result SlotWildcardMatch(QelStringServices* self, uint8_t* matched, const QelChar16* pattern,
                         uint32_t patternLength, const QelChar16* text, uint32_t textLength);
Result SlotWildcardMatchNoCase(QelStringServices* self, uint8_t* matched,
                               const QelChar16* pattern, uint32_t patternLength,
                               const QelChar16* text, uint32_t textLength);

}  // namespace qel
