// The functions behind interface 6 slots 7-22 (cdecl, the facet first, as qel_format.h types
// them). The facet holds no state, so `self` is not read.
#pragma once

#include <qel/qel.h>

namespace qel {

// The 64-bit value arrives as two 32-bit halves, low then high, and goes to the formatter without
// change.
Result FormatToBufferWSlot(QelStringServices* self, uint32_t charset,
                           QelMutableStringRefBase2* out, const char16_t* format,
                           const void* arguments);
Result FormatToBufferSlot(QelStringServices* self, uint32_t charset, QelMutableStringRefBase2* out,
                          const char* format, const void* arguments);
Result FormatToWriterWSlot(QelStringServices* self, uint32_t charset, TextWriter* writer,
                           const char16_t* format, const void* arguments);
Result FormatToWriterSlot(QelStringServices* self, uint32_t charset, TextWriter* writer,
                          const char* format, const void* arguments);
// ParseSignedWSlot fails unless width is 1, 2, 4 or 8. The width bounds the magnitude, so with
// width 1 "200" stops at the final '0' after taking 20.
Result ParseSignedWSlot(QelStringServices* self, int64_t* value, const char16_t* text,
                        uint32_t length, uint32_t base, const char16_t** stop, uint32_t width);
Result ParseSignedSlot(QelStringServices* self, int64_t* value, const char* text, uint32_t length,
                       uint32_t base, const char** stop, uint32_t width);
// The last parameter keeps the same shape as the signed slot but is ignored, so the limit is
// always 2^64 - 1.
Result ParseUnsignedWSlot(QelStringServices* self, uint64_t* value, const char16_t* text,
                          uint32_t length, uint32_t base, const char16_t** stop, uint32_t unused);
Result ParseUnsignedSlot(QelStringServices* self, uint64_t* value, const char* text,
                         uint32_t length, uint32_t base, const char** stop, uint32_t unused);
// With mode 1 the inf, infinity and nan words are accepted; any other mode reads digits only.
Result ParseDoubleWSlot(QelStringServices* self, double* value, const char16_t* text,
                        uint32_t length, const char16_t** stop, uint32_t mode);
Result ParseDoubleSlot(QelStringServices* self, double* value, const char* text, uint32_t length,
                       const char** stop, uint32_t mode);
// The value is split into halves: 0x100000005 arrives as low 5 and high 1.
Result FormatSignedWSlot(QelStringServices* self, QelMutableStringRefBase2* out, uint32_t low,
                         uint32_t high, uint32_t base, uint32_t width);
Result FormatUnsignedWSlot(QelStringServices* self, QelMutableStringRefBase2* out, uint32_t low,
                           uint32_t high, uint32_t base, uint32_t width);
Result FormatSignedSlot(QelStringServices* self, QelMutableStringRefBase2* out, uint32_t low,
                        uint32_t high, uint32_t base, uint32_t width);
Result FormatUnsignedSlot(QelStringServices* self, QelMutableStringRefBase2* out, uint32_t low,
                          uint32_t high, uint32_t base, uint32_t width);
// The digits argument is the count of significant digits in the %e text, before the cap.
Result FormatDoubleWSlot(QelStringServices* self, QelMutableStringRefBase2* out, double value,
                         uint32_t digits);
Result FormatDoubleSlot(QelStringServices* self, QelMutableStringRefBase2* out, double value,
                        uint32_t digits);

}  // namespace qel
