/* qel_format.h -- part of qel.h: the formatting engine and number parsers (interface 6 slots 7-22).
 * Include qel.h, not this file.
 *
 * Argument lists are pointers to consecutive 32-bit words: on i386 a va_list is exactly that,
 * and a host may also build the words by hand (64-bit integers and doubles take two words,
 * low word first). Formats are zero-terminated. The engine appends to its output and never
 * writes a terminator of its own. */
#ifndef QEL_QEL_FORMAT_H
#define QEL_QEL_FORMAT_H

/* ---------------------------------------------------------------- text writers
 * The output of the writer variants: an object whose table's first entry receives each piece
 * of output, characters [begin, end) (8-bit or UTF-16 as the operation states). A negative
 * result stops formatting and is returned as the operation's result. */
typedef struct TextWriter TextWriter;
typedef struct TextWriterTable {
  Result (*Write)(TextWriter* self, const void* begin, const void* end);
} TextWriterTable;
struct TextWriter {
  const TextWriterTable* table;
};
QEL_SIZE_IS(TextWriterTable, 4);
QEL_SIZE_IS(TextWriter, 4);

/* NT counted strings, as %Z (8-bit) and %wZ (UTF-16) read them: length and maximum in bytes. */
typedef struct QelCountedString8 {
  uint16_t length;
  uint16_t maximumLength;
  const char* buffer;
} QelCountedString8;
QEL_SIZE_IS(QelCountedString8, 8);
QEL_OFFSET_IS(QelCountedString8, buffer, 4);
typedef struct QelCountedString16 {
  uint16_t length;
  uint16_t maximumLength;
  const QelChar16* buffer;
} QelCountedString16;
QEL_SIZE_IS(QelCountedString16, 8);
QEL_OFFSET_IS(QelCountedString16, buffer, 4);

/* ---------------------------------------------------------------- slots of interface 6 */
#define QEL_STRING_SLOT_FORMAT_TO_BUFFER_W 7
#define QEL_STRING_SLOT_FORMAT_TO_BUFFER 8
#define QEL_STRING_SLOT_FORMAT_TO_WRITER_W 9
#define QEL_STRING_SLOT_FORMAT_TO_WRITER 10
#define QEL_STRING_SLOT_PARSE_SIGNED_W 11
#define QEL_STRING_SLOT_PARSE_SIGNED 12
#define QEL_STRING_SLOT_PARSE_UNSIGNED_W 13
#define QEL_STRING_SLOT_PARSE_UNSIGNED 14
#define QEL_STRING_SLOT_PARSE_DOUBLE_W 15
#define QEL_STRING_SLOT_PARSE_DOUBLE 16
#define QEL_STRING_SLOT_FORMAT_SIGNED_W 17
#define QEL_STRING_SLOT_FORMAT_UNSIGNED_W 18
#define QEL_STRING_SLOT_FORMAT_SIGNED 19
#define QEL_STRING_SLOT_FORMAT_UNSIGNED 20
#define QEL_STRING_SLOT_FORMAT_DOUBLE_W 21
#define QEL_STRING_SLOT_FORMAT_DOUBLE 22

/* Slots 7-10: format `format` with the argument words at `arguments`, appending to `out` (one
 * Resize per piece) or handing each piece to `writer` (one Write per piece; floating-point
 * text one character per Write, padding included). `charset` is the
 * encoding code of narrow text (0 = ANSI) used when string arguments change width. Returns 0,
 * or the first failing code of Resize, Write or a character-set conversion.
 * Decided cases: a negative `*` width means left-justified with its magnitude and a negative
 * `*` precision means none (as in C); `%r` with a null pointer prints nothing for length 0 or
 * -1 and fails with QEL_E_INVALID_ARGUMENT for any other length, reading nothing; `%Z`/`%wZ`
 * with a null record or buffer print "(null)"; field padding (also of floating-point
 * directives) is written by the engine, never requested from the C runtime. */
typedef Result (*QelFormatToBufferWFn)(QelStringServices* self, uint32_t charset,
                                       QelMutableStringRefBase2* out, const QelChar16* format,
                                       const void* arguments);
typedef Result (*QelFormatToBufferFn)(QelStringServices* self, uint32_t charset,
                                      QelMutableStringRefBase2* out, const char* format,
                                      const void* arguments);
typedef Result (*QelFormatToWriterWFn)(QelStringServices* self, uint32_t charset,
                                       TextWriter* writer, const QelChar16* format,
                                       const void* arguments);
typedef Result (*QelFormatToWriterFn)(QelStringServices* self, uint32_t charset,
                                      TextWriter* writer, const char* format,
                                      const void* arguments);

/* Slots 11-12: a signed integer of `width` bytes (1, 2, 4 or 8) from `length` characters. */
typedef Result (*QelParseSignedWFn)(QelStringServices* self, int64_t* value, const QelChar16* text,
                                    uint32_t length, uint32_t base, const QelChar16** stop,
                                    uint32_t width);
typedef Result (*QelParseSignedFn)(QelStringServices* self, int64_t* value, const char* text,
                                   uint32_t length, uint32_t base, const char** stop,
                                   uint32_t width);
/* Slots 13-14: an unsigned 64-bit integer; the last word is not read. */
typedef Result (*QelParseUnsignedWFn)(QelStringServices* self, uint64_t* value,
                                      const QelChar16* text, uint32_t length, uint32_t base,
                                      const QelChar16** stop, uint32_t unused);
typedef Result (*QelParseUnsignedFn)(QelStringServices* self, uint64_t* value, const char* text,
                                     uint32_t length, uint32_t base, const char** stop,
                                     uint32_t unused);
/* Slots 15-16: a double; mode 1 also accepts inf, infinity and nan. */
#define QEL_PARSE_DOUBLE_ACCEPT_WORDS 1u
typedef Result (*QelParseDoubleWFn)(QelStringServices* self, double* value, const QelChar16* text,
                                    uint32_t length, const QelChar16** stop, uint32_t mode);
typedef Result (*QelParseDoubleFn)(QelStringServices* self, double* value, const char* text,
                                   uint32_t length, const char** stop, uint32_t mode);

/* Slots 17-20: the output is replaced by the digits of the value (low and high words), in
 * `base` (0 = 10; 2 to 36); outside base 10 the value is masked to its lowest `width` x 8 bits
 * (all 64 from a width of 8 up) and written as unsigned. */
typedef Result (*QelFormatIntegerWFn)(QelStringServices* self, QelMutableStringRefBase2* out,
                                      uint32_t low, uint32_t high, uint32_t base, uint32_t width);
typedef Result (*QelFormatIntegerFn)(QelStringServices* self, QelMutableStringRefBase2* out,
                                     uint32_t low, uint32_t high, uint32_t base, uint32_t width);

/* Slots 21-22: appends `value` as %e with `digits` significant digits (digits - 1 after the
 * point, at most 20; 0 digits wraps to that most). */
typedef Result (*QelFormatDoubleWFn)(QelStringServices* self, QelMutableStringRefBase2* out,
                                     double value, uint32_t digits);
typedef Result (*QelFormatDoubleFn)(QelStringServices* self, QelMutableStringRefBase2* out,
                                    double value, uint32_t digits);

#endif /* QEL_QEL_FORMAT_H */
