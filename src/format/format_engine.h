// The printf-style formatting engine: narrow (8-bit) or wide (UTF-16) text, appended to a
// caller's output-string record or handed piece by piece to a TextWriter.
#pragma once

#include <qel/qel.h>

#include "module/result.h"

namespace qel {

// Formats `format` (zero-terminated) with the argument words at `arguments`. Literal runs and
// each directive's field are one piece: one Resize of the record (then the stores at its old
// end) or one Write; a writer gets floating-point text one character per Write. `charset` is the encoding code of narrow text, used where string
// arguments change width. Returns 0, or the first failing code of Resize, Write or a
// conversion (what was written before stays in the sink); 0xE0010002 for a null sink or format
// and for `%r` with a null pointer and a length.
[[nodiscard]] Result FormatToBuffer(uint32_t charset, QelMutableStringRefBase2* out,
                                    const char* format, const void* arguments);
[[nodiscard]] Result FormatToBufferW(uint32_t charset, QelMutableStringRefBase2* out,
                                     const char16_t* format, const void* arguments);
[[nodiscard]] Result FormatToWriter(uint32_t charset, TextWriter* writer, const char* format,
                                    const void* arguments);
[[nodiscard]] Result FormatToWriterW(uint32_t charset, TextWriter* writer,
                                     const char16_t* format, const void* arguments);

}  // namespace qel
