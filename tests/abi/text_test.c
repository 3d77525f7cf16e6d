/* Interface 6 text slots (conversion 1-6, case and wildcards 23-27) through qel.h only, against
 * the real libqel.so, with host-made output records of table versions 1 and 2. */
#include <qel/qel.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

/* ------------------------------------------------------------ a host output record */
typedef struct HostOutput {
  /* The record handed to the slots; its context points back at this HostOutput. */
  QelMutableStringRefBase2 record;
  /* Each output has its own table copy, so a test can swap in a different Resize. */
  QelMutableStringTable table;
  /* Bytes per character: 2 for UTF-16 output, 1 for byte output. */
  uint32_t elementSize;
  /* Characters allocated, counting the terminator; 0 until the first growth. */
  uint32_t capacity;
  /* Counts Resize calls; OutputSet resets it so that only library calls are counted. */
  int resizeCalls;
  int failResize; /* fail the Nth Resize from now (1 = next) */
  /* The working size HostHint reports, with hintExact as its exact flag. */
  uint32_t hint;
  uint8_t hintExact;
} HostOutput;

/* Grows the buffer only when n plus a terminator exceeds capacity and never shrinks it. It then
   sets the length and writes one zero element after the text. */
static Result HostResize(QelStringPair* pair, uint32_t n, void* context) {
  HostOutput* o = (HostOutput*)context;
  ++o->resizeCalls;
  /* With failResize at 2, the first call counts down to 1 and succeeds, and the second reaches 0
     and fails. */
  if (o->failResize > 0 && --o->failResize == 0) return QEL_E_OUT_OF_MEMORY;
  if (n + 1 > o->capacity) {
    void* grown = realloc(pair->characters, (size_t)(n + 1) * o->elementSize);
    if (grown == NULL) return QEL_E_OUT_OF_MEMORY;
    pair->characters = grown;
    o->capacity = n + 1;
  }
  pair->length = n;
  memset((char*)pair->characters + (size_t)n * o->elementSize, 0, o->elementSize);
  return QEL_OK;
}
static Result HostReserve(QelStringPair* pair, uint32_t n, void* context) {
  (void)pair;
  (void)n;
  (void)context;
  return QEL_OK;
}
/* Reports the stored working-size hint, and sets *exact from hintExact. */
static uint32_t HostHint(uint8_t* exact, void* context) {
  HostOutput* o = (HostOutput*)context;
  *exact = o->hintExact;
  return o->hint;
}

/* Zeroing leaves no buffer, length 0 and capacity 0. hintExact defaults to 1, and Hint is filled
   for both table versions. */
static void OutputInit(HostOutput* o, uint32_t elementSize, uint32_t version) {
  memset(o, 0, sizeof *o);
  o->table.version = version;
  o->table.Resize = HostResize;
  o->table.Reserve = HostReserve;
  o->table.Hint = HostHint;
  o->hintExact = 1;
  o->elementSize = elementSize;
  o->record.table = &o->table;
  o->record.context = o;
}
/* Calls HostResize directly, treating the record's characters and length as a QelStringPair, then
   clears resizeCalls. */
static void OutputSet(HostOutput* o, const void* data, uint32_t n) {
  CHECK(HostResize((QelStringPair*)&o->record.characters, n, o) == QEL_OK);
  memcpy(o->record.characters, data, (size_t)n * o->elementSize);
  o->resizeCalls = 0;
}
static void OutputFree(HostOutput* o) { free(o->record.characters); }
/* For n of 0 only the length is compared, so a null buffer passes. */
static int OutputIs(const HostOutput* o, const void* data, uint32_t n) {
  return o->record.length == n &&
         (n == 0 || memcmp(o->record.characters, data, (size_t)n * o->elementSize) == 0);
}

/* Filled by main through DeliverInto and shared by every test below. */
static QelStringServices* gStrings;

/* ------------------------------------------------------------ slots 1-6 */
static void TestToUtf16(void) {
  static const uint8_t kUtf8[] = {'a', 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80};
  static const QelChar16 kWide[] = {'a', 0x00E9, 0xD83D, 0xDE00};
  uint32_t count = 0;
  /* Seven UTF-8 bytes are expected to give four UTF-16 units. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_GET_UTF16_LENGTH, QelGetUtf16LengthFn)(
                   gStrings, &count, kUtf8, sizeof kUtf8, QEL_ENCODING_UTF8),
               QEL_OK);
  CHECK_EQ_HEX(count, 4);

  HostOutput out;
  OutputInit(&out, 2, 1);
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn)(
                   gStrings, &out.record, kUtf8, sizeof kUtf8, QEL_ENCODING_UTF8),
               QEL_OK);
  CHECK(OutputIs(&out, kWide, 4));

  /* Malformed input found while sizing: the output keeps its content. */
  static const uint8_t kOverlong[] = {0xC0, 0x80};
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn)(
                   gStrings, &out.record, kOverlong, 2, QEL_ENCODING_UTF8),
               QEL_E_MALFORMED);
  CHECK(OutputIs(&out, kWide, 4));
  count = 123;
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_GET_UTF16_LENGTH, QelGetUtf16LengthFn)(
                   gStrings, &count, kOverlong, 2, QEL_ENCODING_UTF8),
               QEL_E_MALFORMED);
  /* A failed count leaves count untouched. */
  CHECK_EQ_HEX(count, 123);
  /* Above 0x10FFFF: no UTF-16 form. */
  static const uint8_t kTooBig[] = {0xF4, 0x90, 0x80, 0x80};
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn)(
                   gStrings, &out.record, kTooBig, 4, QEL_ENCODING_UTF8),
               QEL_E_MALFORMED);
  /* Encoding 3 is not supported; an empty source empties the output. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn)(
                   gStrings, &out.record, kUtf8, 1, 3),
               QEL_E_NOT_IMPLEMENTED);
  /* An empty source succeeds and empties the output, even with encoding 3, which is refused for a
     length of 1. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn)(
                   gStrings, &out.record, kUtf8, 0, 3),
               QEL_OK);
  CHECK_EQ_HEX(out.record.length, 0);
  /* A failing Resize comes back unchanged. */
  out.failResize = 1;
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn)(
                   gStrings, &out.record, kUtf8, sizeof kUtf8, QEL_ENCODING_UTF8),
               QEL_E_OUT_OF_MEMORY);
  OutputFree(&out);

  /* Version 2 with a working-size hint: one pass, shrunk to the result. */
  OutputInit(&out, 2, 2);
  /* A non-exact hint of 64 units, far above the 4 needed. */
  out.hint = 64;
  out.hintExact = 0;
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn)(
                   gStrings, &out.record, kUtf8, sizeof kUtf8, QEL_ENCODING_UTF8),
               QEL_OK);
  CHECK(OutputIs(&out, kWide, 4));
  /* OutputInit set resizeCalls to 0, so both calls belong to this one conversion. */
  CHECK_EQ_HEX(out.resizeCalls, 2);
  /* A hint too small: emptied, 0xE0010044. */
  out.hint = 3;
  /* 3 units of room are one short of the 4 needed. The output ends empty rather than truncated. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn)(
                   gStrings, &out.record, kUtf8, sizeof kUtf8, QEL_ENCODING_UTF8),
               QEL_E_BUFFER_TOO_SMALL);
  CHECK_EQ_HEX(out.record.length, 0);
  /* The same through the ANSI code page (ntdll path). */
  static const uint8_t kAnsi[] = {0x80, 'x', 0xE9, 'y'};
  static const QelChar16 kAnsiWide[] = {0x20AC, 'x', 0x00E9, 'y'};
  /* The hint is still 3 while this input also needs 4 units, so the ANSI path fails the same way. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn)(
                   gStrings, &out.record, kAnsi, 4, QEL_ENCODING_ANSI),
               QEL_E_BUFFER_TOO_SMALL);
  CHECK_EQ_HEX(out.record.length, 0);
  /* A hint of exactly 4 is enough. */
  out.hint = 4;
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn)(
                   gStrings, &out.record, kAnsi, 4, QEL_ENCODING_ANSI),
               QEL_OK);
  CHECK(OutputIs(&out, kAnsiWide, 4));
  OutputFree(&out);
}

/* A host record that gives its buffer back when sized to 0, with a working-size hint of 0: the
 * conversion has no room at all and must say so, not report success with unwritten text. */
static Result ReleasingResize(QelStringPair* pair, uint32_t n, void* context) {
  /* On size 0, frees the buffer and sets capacity to 0, so a later HostResize reallocates starting
     from null. */
  HostOutput* o = (HostOutput*)context;
  if (n == 0) {
    free(pair->characters);
    pair->characters = NULL;
    pair->length = 0;
    o->capacity = 0;
    return QEL_OK;
  }
  return HostResize(pair, n, context);
}

static void TestZeroHintIntoReleasedBuffer(void) {
  static const uint8_t kUtf8[] = {'a', 0xC3, 0xA9};
  static const QelChar16 kWide[] = {'a', 0x00E9};
  HostOutput out;
  OutputInit(&out, 2, 2);
  out.table.Resize = ReleasingResize;
  /* A non-exact hint of 0, so the working buffer has no room at all. */
  out.hint = 0;
  out.hintExact = 0;
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn)(
                   gStrings, &out.record, kUtf8, sizeof kUtf8, QEL_ENCODING_UTF8),
               QEL_E_BUFFER_TOO_SMALL);
  CHECK_EQ_HEX(out.record.length, 0);
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn)(
                   gStrings, &out.record, kUtf8, sizeof kUtf8, QEL_ENCODING_ANSI),
               QEL_E_BUFFER_TOO_SMALL);
  CHECK_EQ_HEX(out.record.length, 0);
  OutputFree(&out);

  /* Byte output, one byte per character, for the encode and recode slots. */
  OutputInit(&out, 1, 2);
  out.table.Resize = ReleasingResize;
  out.hint = 0;
  out.hintExact = 0;
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FROM_UTF16, QelFromUtf16Fn)(
                   gStrings, &out.record, kWide, 2, QEL_ENCODING_UTF8),
               QEL_E_BUFFER_TOO_SMALL);
  CHECK_EQ_HEX(out.record.length, 0);
  /* The arguments give the target encoding before the source: UTF-8 in, UTF-32BE out. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_RECODE, QelRecodeFn)(
                   gStrings, &out.record, kUtf8, sizeof kUtf8, QEL_ENCODING_UTF32BE,
                   QEL_ENCODING_UTF8),
               QEL_E_BUFFER_TOO_SMALL);
  CHECK_EQ_HEX(out.record.length, 0);
  OutputFree(&out);
}

static void TestFromUtf16(void) {
  static const QelChar16 kWide[] = {'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00};
  static const uint8_t kUtf8[] = {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80};
  static const uint8_t kLatin1[] = {'a', 0xE9, '?', '?'};
  static const uint8_t kUtf16Be[] = {0, 'a', 0, 0xE9, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00};
  uint32_t count = 0;
  /* 5 units become 10 UTF-8 bytes. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_GET_ENCODED_LENGTH, QelGetEncodedLengthFn)(
                   gStrings, &count, kWide, 5, QEL_ENCODING_UTF8),
               QEL_OK);
  CHECK_EQ_HEX(count, sizeof kUtf8);
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_GET_ENCODED_LENGTH, QelGetEncodedLengthFn)(
                   gStrings, &count, kWide, 5, QEL_ENCODING_UTF32BE),
               QEL_OK);
  /* 16 UTF-32 bytes are 4 code points from 5 units, so the surrogate pair counts once. */
  CHECK_EQ_HEX(count, 16);

  HostOutput out;
  OutputInit(&out, 1, 1);
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FROM_UTF16, QelFromUtf16Fn)(
                   gStrings, &out.record, kWide, 5, QEL_ENCODING_UTF8),
               QEL_OK);
  CHECK(OutputIs(&out, kUtf8, sizeof kUtf8));
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FROM_UTF16, QelFromUtf16Fn)(
                   gStrings, &out.record, kWide, 5, QEL_ENCODING_ISO_8859_1),
               QEL_OK);
  /* Units above 0xFF become '?', and the surrogate pair gives a single '?'. */
  CHECK(OutputIs(&out, kLatin1, 4));
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FROM_UTF16, QelFromUtf16Fn)(
                   gStrings, &out.record, kWide, 5, QEL_ENCODING_UTF16BE),
               QEL_OK);
  CHECK(OutputIs(&out, kUtf16Be, sizeof kUtf16Be));
  /* A lone surrogate is malformed for the library's encoders. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FROM_UTF16, QelFromUtf16Fn)(
                   gStrings, &out.record, kWide + 3, 1, QEL_ENCODING_UTF8),
               QEL_E_MALFORMED);
  /* Encoding 11 is not implemented. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FROM_UTF16, QelFromUtf16Fn)(
                   gStrings, &out.record, kWide, 5, 11),
               QEL_E_NOT_IMPLEMENTED);
  OutputFree(&out);

  /* OEM with a hint one byte short. */
  OutputInit(&out, 1, 2);
  /* 2 bytes of room for 3 units of output. OutputSet puts "zz" in first, to show that the failure
     empties earlier content. */
  out.hint = 2;
  out.hintExact = 0;
  OutputSet(&out, "zz", 2);
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FROM_UTF16, QelFromUtf16Fn)(
                   gStrings, &out.record, kWide, 3, QEL_ENCODING_OEM),
               QEL_E_BUFFER_TOO_SMALL);
  CHECK_EQ_HEX(out.record.length, 0);
  out.hint = 3;
  /* With 3 bytes of room the conversion succeeds, one byte per unit. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FROM_UTF16, QelFromUtf16Fn)(
                   gStrings, &out.record, kWide, 3, QEL_ENCODING_OEM),
               QEL_OK);
  CHECK(OutputIs(&out, "a\x82?", 3));
  OutputFree(&out);
}

static void TestRecode(void) {
  static const uint8_t kOem[] = {0x80, 0x82, 'z'};
  static const uint8_t kAnsi[] = {0xC7, 0xE9, 'z'};
  static const uint8_t kUtf8[] = {0xC3, 0x87, 0xC3, 0xA9, 'z'};
  uint32_t count = 0;
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_GET_RECODED_LENGTH, QelGetRecodedLengthFn)(
                   gStrings, &count, kOem, 3, QEL_ENCODING_ANSI, QEL_ENCODING_OEM),
               QEL_OK);
  /* 3 OEM bytes become 3 ANSI bytes. */
  CHECK_EQ_HEX(count, 3);
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_GET_RECODED_LENGTH, QelGetRecodedLengthFn)(
                   gStrings, &count, kOem, 3, QEL_ENCODING_UTF8, QEL_ENCODING_OEM),
               QEL_OK);
  /* The same 3 bytes take 5 in UTF-8. */
  CHECK_EQ_HEX(count, 5);
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_GET_RECODED_LENGTH, QelGetRecodedLengthFn)(
                   gStrings, &count, kUtf8, 5, QEL_ENCODING_UTF32LE, QEL_ENCODING_UTF8),
               QEL_OK);
  /* 5 UTF-8 bytes hold 3 code points, 12 bytes in UTF-32LE. */
  CHECK_EQ_HEX(count, 12);

  HostOutput out;
  OutputInit(&out, 1, 1);
  /* The chain OEM to ANSI, ANSI to UTF-8, then UTF-8 to ISO-8859-1 comes back to the ANSI bytes. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_RECODE, QelRecodeFn)(
                   gStrings, &out.record, kOem, 3, QEL_ENCODING_ANSI, QEL_ENCODING_OEM),
               QEL_OK);
  CHECK(OutputIs(&out, kAnsi, 3));
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_RECODE, QelRecodeFn)(
                   gStrings, &out.record, kAnsi, 3, QEL_ENCODING_UTF8, QEL_ENCODING_ANSI),
               QEL_OK);
  CHECK(OutputIs(&out, kUtf8, 5));
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_RECODE, QelRecodeFn)(
                   gStrings, &out.record, kUtf8, 5, QEL_ENCODING_ISO_8859_1, QEL_ENCODING_UTF8),
               QEL_OK);
  CHECK(OutputIs(&out, kAnsi, 3));
  /* Same encoding: a copy, even of text that would not decode. */
  static const uint8_t kBad[] = {0xC0, 0x80};
  /* When source and target match, the bytes are copied without decoding. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_RECODE, QelRecodeFn)(
                   gStrings, &out.record, kBad, 2, QEL_ENCODING_UTF8, QEL_ENCODING_UTF8),
               QEL_OK);
  CHECK(OutputIs(&out, kBad, 2));
  /* Decoding the same bytes for another target fails. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_RECODE, QelRecodeFn)(
                   gStrings, &out.record, kBad, 2, QEL_ENCODING_UTF16BE, QEL_ENCODING_UTF8),
               QEL_E_MALFORMED);
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_RECODE, QelRecodeFn)(
                   gStrings, &out.record, kBad, 2, 3, QEL_ENCODING_UTF8),
               QEL_E_NOT_IMPLEMENTED);
  /* The output's own bytes as the source. */
  OutputSet(&out, kAnsi, 3);
  /* The source lies in the output's own buffer, and 3 bytes become 5. HostResize may reallocate
     and move it, so success shows the slot copes with that. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_RECODE, QelRecodeFn)(
                   gStrings, &out.record, (const uint8_t*)out.record.characters, 3,
                   QEL_ENCODING_UTF8, QEL_ENCODING_ISO_8859_1),
               QEL_OK);
  CHECK(OutputIs(&out, kUtf8, 5));
  OutputFree(&out);
}


/* ------------------------------------------------------------ slots 23-27 */
static void TestCaseMapping(void) {
  static const QelChar16 kMixed[] = {'a', 'B', 0x00E9, 0x0130, 0};
  static const QelChar16 kUpper[] = {'A', 'B', 0x00C9, 0x0130};
  static const QelChar16 kLower[] = {'a', 'b', 0x00E9, 'i'};
  HostOutput out;
  OutputInit(&out, 2, 1);
  /* The second argument 0 is accepted; 2 is refused below and leaves the output as it was. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UPPER, QelToUpperFn)(gStrings, 0, &out.record,
                                                                         kMixed, 4),
               QEL_OK);
  CHECK(OutputIs(&out, kUpper, 4));
  /* A length of 0xFFFFFFFF reads up to the trailing 0 of kMixed, which is 4 units. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_LOWER, QelToLowerFn)(gStrings, 0, &out.record,
                                                                         kMixed, 0xFFFFFFFFu),
               QEL_OK);
  /* The fourth unit upper-cases to itself but lower-cases to a plain 'i'. */
  CHECK(OutputIs(&out, kLower, 4));
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_LOWER, QelToLowerFn)(gStrings, 2, &out.record,
                                                                         kMixed, 4),
               QEL_E_INVALID_ARGUMENT);
  CHECK(OutputIs(&out, kLower, 4));
  OutputFree(&out);

  static const QelChar16 kAbc[] = {'a', 'b', 'c'};
  static const QelChar16 kAbd[] = {'A', 'B', 'D'};
  QelCompareNoCaseFn compare = QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_COMPARE_NO_CASE, QelCompareNoCaseFn);
  /* Without case, "abc" sorts before "ABD"; the results are exactly -1, 1 and 0. */
  CHECK_EQ_HEX(compare(gStrings, 0, kAbc, 3, kAbd, 3), -1);
  CHECK_EQ_HEX(compare(gStrings, 0, kAbd, 3, kAbc, 3), 1);
  /* When the compared prefixes are equal, the longer string is greater. */
  CHECK_EQ_HEX(compare(gStrings, 0, kAbc, 3, kAbd, 2), 1);
  CHECK_EQ_HEX(compare(gStrings, 0, kAbc, 2, kAbd, 2), 0);
}

static void TestWildcards(void) {
  static const QelChar16 kStarDotStar[] = {'*', '.', '*'};
  static const QelChar16 kReadme[] = {'R', 'E', 'A', 'D', 'M', 'E'};
  static const QelChar16 kStarDotQ[] = {'*', '.', '?'};
  static const QelChar16 kADot[] = {'a', '.'};
  static const QelChar16 kUpperAbc[] = {'A', 'B', 'C', 0};
  static const QelChar16 kLowerAbc[] = {'a', 'b', 'c', 0};
  QelWildcardMatchFn match = QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_WILDCARD_MATCH, QelWildcardMatchFn);
  QelWildcardMatchNoCaseFn matchNoCase =
      QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_WILDCARD_MATCH_NO_CASE, QelWildcardMatchNoCaseFn);
  /* The 7 shows that every call below writes m. */
  uint8_t m = 7;
  CHECK_EQ_HEX(match(gStrings, &m, kStarDotStar, 3, kReadme, 6), QEL_OK);
  CHECK_EQ_HEX(m, 1);
  /* "*.*" also matches "README" with no dot, and an empty name. */
  CHECK_EQ_HEX(match(gStrings, &m, kStarDotStar, 3, NULL, 0), QEL_OK);
  CHECK_EQ_HEX(m, 1);
  /* '?' needs one character, so "*.?" does not match "a.". */
  CHECK_EQ_HEX(match(gStrings, &m, kStarDotQ, 3, kADot, 2), QEL_OK);
  CHECK_EQ_HEX(m, 0);
  /* The exact match is case-sensitive. */
  CHECK_EQ_HEX(match(gStrings, &m, kUpperAbc, 3, kLowerAbc, 3), QEL_OK);
  CHECK_EQ_HEX(m, 0);
  CHECK_EQ_HEX(matchNoCase(gStrings, &m, kUpperAbc, 3, kLowerAbc, 3), QEL_OK);
  CHECK_EQ_HEX(m, 1);
  /* 0xFFFFFFFF lengths read up to each string's trailing 0. */
  CHECK_EQ_HEX(matchNoCase(gStrings, &m, kUpperAbc, 0xFFFFFFFFu, kLowerAbc, 0xFFFFFFFFu), QEL_OK);
  CHECK_EQ_HEX(m, 1);
  CHECK_EQ_HEX(match(gStrings, &m, NULL, 0, NULL, 0), QEL_OK); /* empty matches only empty */
  CHECK_EQ_HEX(m, 1);
  /* An empty pattern does not match a one-character name. */
  CHECK_EQ_HEX(match(gStrings, &m, NULL, 0, kReadme, 1), QEL_OK);
  CHECK_EQ_HEX(m, 0);
}

/* ------------------------------------------------------------ the harness */
static Result DeliverInto(void* object, void* context) {
  *(void**)context = object;
  return QEL_OK;
}

int main(void) {
  QelRootObject* root = NULL;
  CHECK_EQ_HEX(QelModuleInit(), QEL_OK);
  QelClassId id = QEL_CLASS_ID_EXACT;
  CHECK_EQ_HEX(GetQelObject(id, &root), QEL_OK);
  /* Without a root nothing else can run, and the summary reports the failed check. */
  if (root == NULL) return CheckSummary("abi_text");
  static const ReceiverTable kTable = {1, DeliverInto};
  /* Asks for the highest facet version the header declares, with a zeroed allocator. */
  ObjectReceiver receiver = {&kTable, &gStrings, QEL_STRING_SERVICES_MAX_VERSION, {0, 0}};
  CHECK_EQ_HEX(root->table->GetStringServices(root, &receiver), QEL_OK);
  /* Every test reads gStrings, so they are skipped if no facet was delivered. */
  if (gStrings != NULL) {
    TestToUtf16();
    TestZeroHintIntoReleasedBuffer();
    TestFromUtf16();
    TestRecode();
    TestCaseMapping();
    TestWildcards();
  }
  /* The result of Release is not checked here, unlike in the other tests. */
  root->table->Release(root);
  QelModuleFinish();
  return CheckSummary("abi_text");
}
