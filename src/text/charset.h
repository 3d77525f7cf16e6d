// Character-set conversion between UTF-16 and byte encodings, and between two byte encodings:
// the operations behind interface 6 slots 1-6, and the appending forms other subsystems use
// to add converted text to an output they are building.
//
// Encodings are the codes of encoding.h: 0 ANSI, 1 ISO-8859-1, 2 OEM, 4 UTF-8, 5 and 7
// UTF-16LE, 6 and 8 UTF-32LE, 9 UTF-16BE, 10 UTF-32BE; anything else fails with 0xE001003C.
// Failures shared by all: 0xE0010045 for malformed input (bad UTF-8 or UTF-16, a UTF-16 or
// UTF-32 byte length that is not a multiple of the unit, a code point above 0x10FFFF where the
// target cannot carry it), 0xE0010044 when the output turned out too small (a size hint that
// was too low, or ntdll's buffer overflow), a mapped NT status for other ntdll failures, and a
// failing Resize's own code. 0xE0010002 for a null record, count or (non-empty) source.
#pragma once

#include <cstdint>

#include "module/result.h"
#include "util/output_string.h"

namespace qel {

// Appends the UTF-16 form of `length` bytes of 8-bit text in `encoding` to `out`. Result codes
// as the ToUtf16 slot. On failure `out` is back at its old length (its old content kept).
[[nodiscard]] Result AppendAsUtf16(OutputText16& out, const uint8_t* bytes, uint32_t length,
                                   uint32_t encoding);
// Appends the `encoding` form of `length` UTF-16 units to `out`. Result codes as the FromUtf16
// slot. On failure `out` is back at its old length.
[[nodiscard]] Result AppendFromUtf16(OutputText8& out, const char16_t* text, uint32_t length,
                                     uint32_t encoding);

// Slot 1: the UTF-16 unit count `length` bytes convert to (0 for length 0, whatever the
// encoding). `*count` is untouched on failure.
[[nodiscard]] Result GetUtf16Length(uint32_t* count, const uint8_t* bytes, uint32_t length,
                                    uint32_t encoding);
// Slot 2: replaces `out` with the UTF-16 form of the bytes. Uses the record's size hint when
// it offers a working size (one pass), else sizes exactly first. Once the output has been
// resized, any failure empties it; a failure found while sizing leaves it untouched.
[[nodiscard]] Result ToUtf16(OutputText16& out, const uint8_t* bytes, uint32_t length,
                             uint32_t encoding);
// Slot 3: the byte count `length` UTF-16 units convert to.
[[nodiscard]] Result GetEncodedLength(uint32_t* count, const char16_t* text, uint32_t length,
                                      uint32_t encoding);
// Slot 4: replaces `out` with the `encoding` form of the UTF-16 text; as ToUtf16.
[[nodiscard]] Result FromUtf16(OutputText8& out, const char16_t* text, uint32_t length,
                               uint32_t encoding);
// Slot 5: the byte count after recoding from `source` to `target`. The source length itself
// when the length is 0, the encodings are equal, or both are single-byte ones.
[[nodiscard]] Result GetRecodedLength(uint32_t* count, const uint8_t* bytes, uint32_t length,
                                      uint32_t target, uint32_t source);
// Slot 6: replaces `out` with the bytes recoded from `source` to `target` (a copy when the
// encodings are equal); through a UTF-16 intermediate when a code page is involved.
[[nodiscard]] Result Recode(OutputText8& out, const uint8_t* bytes, uint32_t length,
                            uint32_t target, uint32_t source);

}  // namespace qel
