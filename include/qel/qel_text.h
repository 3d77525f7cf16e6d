/* qel_text.h -- part of qel.h: character-set conversion, case mapping and wildcard matching (interface 6 slots 1-6, 23-27).
 * Include qel.h, not this file.
 *
 * Encodings (unsigned 32-bit codes): 0 the system ANSI code page, 1 ISO-8859-1, 2 the system
 * OEM code page, 4 UTF-8, 5 and 7 UTF-16LE, 6 and 8 UTF-32LE, 9 UTF-16BE, 10 UTF-32BE; 3 and
 * 11 and above give QEL_E_NOT_IMPLEMENTED. Byte lengths count bytes, UTF-16 lengths 16-bit
 * units. A source length of 0 gives an empty result and success.
 *
 * Outputs are QelMutableStringRefBase2 records (8-bit elements for byte text, 16-bit for
 * UTF-16). A record whose table has version 2 or more and a Hint entry may offer a working
 * size (exact flag 0): the conversion then runs in one pass into that size and shrinks the
 * output afterwards; otherwise the exact size is computed first.
 *
 * Failures: QEL_E_MALFORMED for malformed input (bad UTF-8 or UTF-16, a UTF-16 or UTF-32 byte
 * length that is not a multiple of its unit, a code point above 0x10FFFF), QEL_E_BUFFER_TOO_SMALL
 * when a hinted working size was too small or the platform reported an overflow, a code made
 * from the platform's status for its other failures, a failing Resize's own code, and
 * QEL_E_INVALID_ARGUMENT for a null record, count or non-empty source. Once a conversion has
 * resized the output, any failure leaves it empty; a failure found while sizing leaves it as it
 * was. Counts are written only on success. */
#ifndef QEL_QEL_TEXT_H
#define QEL_QEL_TEXT_H

enum QelEncoding {
  QEL_ENCODING_ANSI = 0,
  QEL_ENCODING_ISO_8859_1 = 1,
  QEL_ENCODING_OEM = 2,
  QEL_ENCODING_UTF8 = 4,
  QEL_ENCODING_UTF16LE = 5,
  QEL_ENCODING_UTF32LE = 6,
  QEL_ENCODING_UTF16LE_ALT = 7,
  QEL_ENCODING_UTF32LE_ALT = 8,
  QEL_ENCODING_UTF16BE = 9,
  QEL_ENCODING_UTF32BE = 10
};

/* Slot numbers in interface 6 (Cast = 0). */
#define QEL_STRING_SLOT_GET_UTF16_LENGTH 1
#define QEL_STRING_SLOT_TO_UTF16 2
#define QEL_STRING_SLOT_GET_ENCODED_LENGTH 3
#define QEL_STRING_SLOT_FROM_UTF16 4
#define QEL_STRING_SLOT_GET_RECODED_LENGTH 5
#define QEL_STRING_SLOT_RECODE 6
#define QEL_STRING_SLOT_TO_LOWER 23
#define QEL_STRING_SLOT_TO_UPPER 24
#define QEL_STRING_SLOT_COMPARE_NO_CASE 25
#define QEL_STRING_SLOT_WILDCARD_MATCH 26
#define QEL_STRING_SLOT_WILDCARD_MATCH_NO_CASE 27

/* 1: *count = UTF-16 units the bytes convert to. */
typedef Result (*QelGetUtf16LengthFn)(QelStringServices* self, uint32_t* count,
                                      const uint8_t* bytes, uint32_t length, uint32_t encoding);
/* 2: out (16-bit) = the bytes converted to UTF-16. */
typedef Result (*QelToUtf16Fn)(QelStringServices* self, QelMutableStringRefBase2* out,
                               const uint8_t* bytes, uint32_t length, uint32_t encoding);
/* 3: *count = bytes the UTF-16 text converts to. */
typedef Result (*QelGetEncodedLengthFn)(QelStringServices* self, uint32_t* count,
                                        const QelChar16* text, uint32_t length,
                                        uint32_t encoding);
/* 4: out (8-bit) = the UTF-16 text converted to the encoding; characters the ISO-8859-1 or a
 * code page lacks become '?'. */
typedef Result (*QelFromUtf16Fn)(QelStringServices* self, QelMutableStringRefBase2* out,
                                 const QelChar16* text, uint32_t length, uint32_t encoding);
/* 5: *count = bytes after recoding; the source length when it is 0, when the encodings are
 * equal, or when both are single-byte ones (0, 1, 2). */
typedef Result (*QelGetRecodedLengthFn)(QelStringServices* self, uint32_t* count,
                                        const uint8_t* bytes, uint32_t length,
                                        uint32_t targetEncoding, uint32_t sourceEncoding);
/* 6: out (8-bit) = the bytes recoded; a plain copy when the encodings are equal. */
typedef Result (*QelRecodeFn)(QelStringServices* self, QelMutableStringRefBase2* out,
                              const uint8_t* bytes, uint32_t length, uint32_t targetEncoding,
                              uint32_t sourceEncoding);

/* 23, 24: out (16-bit) = the text lower- or upper-cased one unit at a time through the
 * process's case table (same length as the source). `flags` must be 0 (else
 * QEL_E_INVALID_ARGUMENT); a length of 0xFFFFFFFF means the source is zero-terminated. */
typedef Result (*QelToLowerFn)(QelStringServices* self, uint32_t flags,
                               QelMutableStringRefBase2* out, const QelChar16* source,
                               uint32_t length);
typedef QelToLowerFn QelToUpperFn;
/* 25: -1, 0 or 1 (a plain number, not a Result): ordinal comparison after upper-casing, the
 * shorter text first when one is a prefix of the other. `reserved` is ignored. A length of
 * 0xFFFFFFFF means zero-terminated. */
typedef int32_t (*QelCompareNoCaseFn)(QelStringServices* self, uint32_t reserved,
                                      const QelChar16* first, uint32_t firstLength,
                                      const QelChar16* second, uint32_t secondLength);
/* 26, 27: *matched = 1 when the text matches the pattern ('*' any run, '?' one unit; the
 * patterns "*" and "*.*" match everything), else 0. QEL_E_OUT_OF_MEMORY (and *matched
 * untouched) when the backtracking stack cannot grow. Views are (pointer, length) pairs; a
 * length of 0xFFFFFFFF means zero-terminated. 27 compares upper-cased units. */
typedef Result (*QelWildcardMatchFn)(QelStringServices* self, uint8_t* matched,
                                     const QelChar16* pattern, uint32_t patternLength,
                                     const QelChar16* text, uint32_t textLength);
typedef QelWildcardMatchFn QelWildcardMatchNoCaseFn;

#endif /* QEL_QEL_TEXT_H */
