/* Interface 6 slots 7-22 (formatting, number parsing, number text), through qel.h only,
 * against the real libqel.so: real va_lists and hand-built word arrays, both sinks, narrow
 * and wide. */
#include <qel/qel.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

/* Filled by DeliverInto in main, which passes its address as the receiver context; the tests run
   only when it is non-null. */
static QelStringServices* gStrings;

#include "buffer.h"
/* Before any Resize the record has no characters, shown here as the empty string. */
static const char* Text8(Buffer* b) { return b->record.characters ? (const char*)b->record.characters : ""; }
/* True when the 16-bit content has the same length as ascii and each unit equals its byte. */
static int Equals16(Buffer* b, const char* ascii) {
  const uint16_t* w = (const uint16_t*)b->record.characters;
  size_t n = strlen(ascii);
  if (b->record.length != n) return 0;
  for (size_t i = 0; i < n; ++i)
    if (w[i] != (unsigned char)ascii[i]) return 0;
  return 1;
}

/* ---------------------------------------------------------------- a text writer */
typedef struct Writer {
  TextWriter writer; /* first: the library calls Write with this address */
  char text[512];
  size_t length;
  uint32_t elementSize;
  int writes;
  int failWriteAt;
} Writer;

/* The Nth call (counting from 1) fails with QEL_E_END_OF_DATA; other calls keep up to 511
   characters so text stays terminated. */
static Result WriterWrite(TextWriter* self, const void* begin, const void* end) {
  Writer* w = (Writer*)self;
  ++w->writes;
  if (w->failWriteAt != 0 && w->writes == w->failWriteAt) return QEL_E_END_OF_DATA;
  /* The piece size in bytes divided by the element size gives its character count. */
  size_t n = (size_t)((const char*)end - (const char*)begin) / w->elementSize;
  for (size_t i = 0; i < n && w->length + 1 < sizeof w->text; ++i) {
    /* wide pieces are kept as their low bytes (the tests use ASCII) */
    w->text[w->length++] = ((const char*)begin)[i * w->elementSize];
  }
  w->text[w->length] = 0;
  return 1;
}
static const TextWriterTable kWriterTable = {WriterWrite};
static void WriterInit(Writer* w, uint32_t elementSize) {
  memset(w, 0, sizeof *w);
  w->writer.table = &kWriterTable;
  w->elementSize = elementSize;
}

/* ---------------------------------------------------------------- callers with real va_lists */
static Result Format8(uint32_t charset, Buffer* out, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  Result r = QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_TO_BUFFER, QelFormatToBufferFn)(
      gStrings, charset, &out->record, format, ap);
  va_end(ap);
  return r;
}
static Result Format16(uint32_t charset, Buffer* out, const uint16_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  Result r = QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_TO_BUFFER_W, QelFormatToBufferWFn)(
      gStrings, charset, &out->record, format, ap);
  va_end(ap);
  return r;
}
static Result Write8(uint32_t charset, Writer* w, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  Result r = QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_TO_WRITER, QelFormatToWriterFn)(
      gStrings, charset, &w->writer, format, ap);
  va_end(ap);
  return r;
}
static Result Write16(uint32_t charset, Writer* w, const uint16_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  Result r = QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_TO_WRITER_W, QelFormatToWriterWFn)(
      gStrings, charset, &w->writer, format, ap);
  va_end(ap);
  return r;
}

/* Widens ASCII into storage, which must hold strlen(ascii) + 1 units, e.g. "wide" into wide[8]. */
static const uint16_t* Wide(const char* ascii, uint16_t* storage) {
  size_t i = 0;
  for (; ascii[i] != 0; ++i) storage[i] = (unsigned char)ascii[i];
  storage[i] = 0;
  return storage;
}

static void TestFormatToBuffer(void) {
  Buffer b;
  BufferInit(&b, 1);
  /* Traces: %5d of -42 is "  -42", %08.3f of 3.14159 is "0003.142" (8 wide, zero-filled), and the
     unknown %q is copied literally. */
  CHECK_EQ_HEX(Format8(0, &b, "[%5d|%-5s|%#x|%08.3f|%lld|%c|%%|%q]", -42, "ab", 255, 3.14159,
                       (long long)-9000000000LL, 'z'),
               QEL_OK);
  CHECK(strcmp(Text8(&b), "[  -42|ab   |0xff|0003.142|-9000000000|z|%|%q]") == 0);
  /* Appends, never terminates by itself, one Resize per piece. */
  b.resizeCalls = 0;
  CHECK_EQ_HEX(Format8(0, &b, "+%u", 7u), QEL_OK);
  /* "+%u" is written as two pieces, "+" and "7", so two Resize calls follow the earlier text. */
  CHECK_EQ_HEX(b.resizeCalls, 2);
  CHECK(strcmp(Text8(&b), "[  -42|ab   |0xff|0003.142|-9000000000|z|%|%q]+7") == 0);

  uint16_t wide[8];
  Buffer n;
  BufferInit(&n, 1);
  /* Charset 4: %ls takes a wide argument, %hs a narrow one, %.3s cuts "abcdef" to "abc", and a
     null %s prints nothing. */
  CHECK_EQ_HEX(Format8(4, &n, "%ls|%hs|%.3s|%s", Wide("wide", wide), "narrow", "abcdef", NULL), QEL_OK);
  CHECK(strcmp(Text8(&n), "wide|narrow|abc|") == 0);

  /* A failing Resize stops formatting with its code. */
  Buffer f;
  BufferInit(&f, 1);
  /* The first Resize stores "a"; the second, for the digit, fails, and the call returns that code
     with "a" left in place. */
  f.failResizeAt = 2;
  CHECK_EQ_HEX(Format8(0, &f, "a%db", 1), QEL_E_BUFFER_TOO_SMALL);
  CHECK(strcmp(Text8(&f), "a") == 0);

  /* A hand-built word list: a double is two words, low first. */
  double d = 2.5;
  uint32_t words[4];
  memcpy(words, &d, 8);
  /* %hhd reads 0xFFFFFFFF as a signed char, giving -1; %8p prints 0x1234 as eight zero-filled hex
     digits, 00001234. */
  words[2] = 0xFFFFFFFFu;
  words[3] = 0x1234u;
  Buffer h;
  BufferInit(&h, 1);
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_TO_BUFFER, QelFormatToBufferFn)(
                   gStrings, 0, &h.record, "%.1f %hhd %8p", words),
               QEL_OK);
  CHECK(strcmp(Text8(&h), "2.5 -1 00001234") == 0);
  BufferFree(&b);
  BufferFree(&n);
  BufferFree(&f);
  BufferFree(&h);
}

static void TestFormatToBufferW(void) {
  uint16_t format[64], arg[16];
  Buffer b;
  BufferInit(&b, 2);
  /* Traces: %05.1f of -2.0 is "-02.0" and %-4x of 10 is "a   ". */
  CHECK_EQ_HEX(Format16(0, &b, Wide("%s|%hs|%05.1f|%-4x|%S|%wZ", format), Wide("utf16", arg),
                        "bytes", -2.0, 10u, NULL),
               QEL_OK);
  /* %S is unknown to wide output and takes no argument; %wZ then gets the null pointer. */
  CHECK(Equals16(&b, "utf16|bytes|-02.0|a   |%S|(null)"));
  BufferFree(&b);
}

static void TestFormatToWriters(void) {
  Writer w;
  WriterInit(&w, 1);
  CHECK_EQ_HEX(Write8(0, &w, "x=%d, y=%s", 5, "ok"), QEL_OK);
  CHECK(strcmp(w.text, "x=5, y=ok") == 0);
  /* Four pieces: "x=", "5", ", y=", "ok". */
  CHECK_EQ_HEX(w.writes, 4);

  WriterInit(&w, 1);
  w.failWriteAt = 2;
  CHECK_EQ_HEX(Write8(0, &w, "x=%d, y=%s", 5, "ok"), QEL_E_END_OF_DATA);
  /* The second Write, for "5", fails, so only "x=" arrived. */
  CHECK(strcmp(w.text, "x=") == 0);

  uint16_t format[32];
  WriterInit(&w, 2);
  CHECK_EQ_HEX(Write16(0, &w, Wide("%-3c|%+.2e|%hs", format), 'q', 1234.5, "n"), QEL_OK);
  /* %+.2e of 1234.5 gives "+1.23e+03". */
  CHECK(strcmp(w.text, "q|+1.23e+03|n") == 0);

  /* Floating-point text reaches a writer one character per Write, its padding included. */
  WriterInit(&w, 1);
  CHECK_EQ_HEX(Write8(0, &w, "<%6.1f>", -2.5), QEL_OK);
  CHECK(strcmp(w.text, "<  -2.5>") == 0);
  /* One piece for "<", six single-character writes for "  -2.5", and one for ">": eight in all. */
  CHECK_EQ_HEX(w.writes, 8);
}

/* The cases the engine decides itself: negative star values, %r with a null pointer, and a
 * huge width on a floating-point directive (padding comes in bounded pieces). */
static void TestDecidedCases(void) {
  Buffer b;
  BufferInit(&b, 1);
  /* A negative star width means left-justify with width 4, giving "7   "; a negative star
     precision means none, so "all" prints whole. */
  CHECK_EQ_HEX(Format8(0, &b, "[%*d|%.*s]", -4, 7, -1, "all"), QEL_OK);
  CHECK(strcmp(Text8(&b), "[7   |all]") == 0);
  /* %r takes a pointer and a count; null with count 5 fails and appends nothing, while null with
     count 0 succeeds, so only "|" is added. */
  CHECK_EQ_HEX(Format8(0, &b, "%r", (const char*)NULL, 5u), QEL_E_INVALID_ARGUMENT);
  CHECK_EQ_HEX(Format8(0, &b, "%r|", (const char*)NULL, 0u), QEL_OK);
  CHECK(strcmp(Text8(&b), "[7   |all]|") == 0);
  BufferFree(&b);

  Writer w;
  WriterInit(&w, 1);
  /* The width is written as spaces in bounded pieces; failing the third Write stops it after two
     pieces, held within the writer's 512-byte text. */
  w.failWriteAt = 3;
  CHECK_EQ_HEX(Write8(0, &w, "%2147483647f", 1.0), QEL_E_END_OF_DATA);
  CHECK(w.length <= 512 && w.length > 0);
  CHECK(w.text[0] == ' ');

  /* A wide field of 2^31 - 1 characters cannot be held in 32 bits of bytes: refused before
   * Resize, whose byte count would wrap. */
  uint16_t format[16];
  Buffer h;
  BufferInit(&h, 2);
  CHECK_EQ_HEX(Format16(0, &h, Wide("%2147483647d", format), 1), QEL_E_OUT_OF_MEMORY);
  CHECK_EQ_HEX(h.resizeCalls, 0);
  BufferFree(&h);
}

/* With the same final argument, "-128" parses whole and clears the stop, while "128" stops before
   its last digit, leaving 12 and the stop at text + 2. */
static void TestParsers(void) {
  int64_t s = 0;
  const char* stop8 = NULL;
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_PARSE_SIGNED, QelParseSignedFn)(
                   gStrings, &s, "-128", 4, 10, &stop8, 1),
               QEL_OK);
  CHECK(s == -128 && stop8 == NULL);
  const char* text = "128";
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_PARSE_SIGNED, QelParseSignedFn)(
                   gStrings, &s, text, 3, 10, &stop8, 1),
               QEL_E_INVALID_ARGUMENT);
  CHECK(s == 12 && stop8 == text + 2);

  uint16_t wide[32];
  const uint16_t* stop16 = NULL;
  /* Base 0 reads the 0x prefix and parses FF as hexadecimal, giving 255. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_PARSE_SIGNED_W, QelParseSignedWFn)(
                   gStrings, &s, Wide("0xFF", wide), 4, 0, &stop16, 1),
               QEL_OK);
  CHECK(s == 255);

  uint64_t u = 0;
  text = "12a";
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_PARSE_UNSIGNED, QelParseUnsignedFn)(
                   gStrings, &u, text, 3, 10, &stop8, 0xDEADu),
               QEL_E_INVALID_ARGUMENT);
  CHECK(u == 12 && stop8 == text + 2);
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_PARSE_UNSIGNED, QelParseUnsignedFn)(
                   gStrings, &u, text, 3, 10, NULL, 0),
               QEL_OK);
  /* 3e19 exceeds 2^64 - 1 (about 1.8447e19), so parsing stops before the twentieth digit, keeping
     3e18 with stop16 at w + 19. */
  const uint16_t* w = Wide("30000000000000000000", wide);
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_PARSE_UNSIGNED_W, QelParseUnsignedWFn)(
                   gStrings, &u, w, 20, 10, &stop16, 0),
               QEL_E_INVALID_ARGUMENT);
  CHECK(u == 3000000000000000000ull && stop16 == w + 19);

  double d = 0;
  /* The comma is taken as the decimal separator: -1.25e1 is -12.5. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_PARSE_DOUBLE, QelParseDoubleFn)(
                   gStrings, &d, "-1,25e1", 7, &stop8, 0),
               QEL_OK);
  CHECK(d == -12.5);
  /* Overflow is a warning, not an error, and still stores a value beyond 1e308. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_PARSE_DOUBLE, QelParseDoubleFn)(
                   gStrings, &d, "1e999", 5, NULL, 0),
               QEL_W_FLOAT_OVERFLOW);
  CHECK(d > 1e308);
  /* Words such as Infinity parse only with QEL_PARSE_DOUBLE_ACCEPT_WORDS. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_PARSE_DOUBLE_W, QelParseDoubleWFn)(
                   gStrings, &d, Wide("-Infinity", wide), 9, &stop16, QEL_PARSE_DOUBLE_ACCEPT_WORDS),
               QEL_OK);
  CHECK(d < -1e308);
  w = Wide("7.5x", wide);
  /* Length 4 takes in the trailing 'x', so parsing stops there with 7.5 stored. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_PARSE_DOUBLE_W, QelParseDoubleWFn)(
                   gStrings, &d, w, 4, &stop16, 0),
               QEL_E_INVALID_ARGUMENT);
  CHECK(d == 7.5 && stop16 == w + 3);
  /* Nothing left over: a requested stop position is cleared. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_PARSE_DOUBLE_W, QelParseDoubleWFn)(
                   gStrings, &d, w, 3, &stop16, 0),
               QEL_OK);
  CHECK(d == 7.5 && stop16 == NULL);
}

static void TestNumberText(void) {
  Buffer b;
  BufferInit(&b, 1);
  /* The final argument limits the value to that many low bytes: 0xFFFFFFFF with 1 prints "ff", and
     0x89ABCDEF with 3 prints "abcdef". */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_SIGNED, QelFormatIntegerFn)(
                   gStrings, &b.record, 0xFFFFFFFFu, 0, 16, 1),
               QEL_OK);
  CHECK(strcmp(Text8(&b), "ff") == 0);
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_SIGNED, QelFormatIntegerFn)(
                   gStrings, &b.record, 0xFFFFFFFFu, 0xFFFFFFFFu, 10, 8),
               QEL_OK);
  CHECK(strcmp(Text8(&b), "-1") == 0);
  /* Base 0 prints decimal; all 64 bits set, unsigned, is 18446744073709551615. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_UNSIGNED, QelFormatIntegerFn)(
                   gStrings, &b.record, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 8),
               QEL_OK);
  CHECK(strcmp(Text8(&b), "18446744073709551615") == 0);

  Buffer w;
  BufferInit(&w, 2);
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_SIGNED_W, QelFormatIntegerWFn)(
                   gStrings, &w.record, 0xFFFFFFFEu, 0xFFFFFFFFu, 10, 8),
               QEL_OK);
  CHECK(Equals16(&w, "-2"));
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_UNSIGNED_W, QelFormatIntegerWFn)(
                   gStrings, &w.record, 255, 0, 2, 1),
               QEL_OK);
  CHECK(Equals16(&w, "11111111"));
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_UNSIGNED_W, QelFormatIntegerWFn)(
                   gStrings, &w.record, 0x89ABCDEFu, 0, 16, 3),
               QEL_OK);
  CHECK(Equals16(&w, "abcdef"));

  Buffer d;
  BufferInit(&d, 1);
  /* The final argument is the digit count: 1234.5 with 3 digits is "1.23e+03". */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_DOUBLE, QelFormatDoubleFn)(
                   gStrings, &d.record, 1234.5, 3),
               QEL_OK);
  CHECK(strcmp(Text8(&d), "1.23e+03") == 0);
  /* FormatDouble appends; 0 digits is precision 0 - 1, capped at 20. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_DOUBLE, QelFormatDoubleFn)(
                   gStrings, &d.record, 0.5, 0),
               QEL_OK);
  CHECK(strcmp(Text8(&d), "1.23e+035.00000000000000000000e-01") == 0);
  Buffer dw;
  BufferInit(&dw, 2);
  /* -0.125 with 2 digits gives "-1.2e-01". */
  CHECK_EQ_HEX(QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FORMAT_DOUBLE_W, QelFormatDoubleWFn)(
                   gStrings, &dw.record, -0.125, 2),
               QEL_OK);
  CHECK(Equals16(&dw, "-1.2e-01"));
  BufferFree(&b);
  BufferFree(&w);
  BufferFree(&d);
  BufferFree(&dw);
}

/* Stores the delivered object through context, here the address of gStrings. */
static Result DeliverInto(void* object, void* context) {
  *(void**)context = object;
  return QEL_OK;
}

int main(void) {
  CHECK_EQ_HEX(QelModuleInit(), QEL_OK);
  QelClassId id = QEL_CLASS_ID_EXACT;
  QelRootObject* root = NULL;
  CHECK_EQ_HEX(GetQelObject(id, &root), QEL_OK);
  if (root != NULL) {
    static const ReceiverTable table = {1, DeliverInto};
    /* Asks for the highest string-services version, with no allocator. */
    ObjectReceiver receiver = {&table, &gStrings, QEL_STRING_SERVICES_MAX_VERSION, {NULL, NULL}};
    CHECK_EQ_HEX(root->table->GetStringServices(root, &receiver), QEL_OK);
    if (gStrings != NULL) {
      TestFormatToBuffer();
      TestFormatToBufferW();
      TestFormatToWriters();
      TestDecidedCases();
      TestParsers();
      TestNumberText();
    }
    root->table->Release(root);
  }
  CHECK_EQ_HEX(QelModuleFinish(), QEL_OK);
  return CheckSummary("abi format");
}
