/* Text conversions of the command-line host. They only move arguments and results between
 * the terminal's UTF-8 and the library's UTF-16; lone surrogates print as U+FFFD. */
#include "text_io.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static Result TextResize(QelStringPair* pair, uint32_t n, void* context) {
  QelToolText* text = (QelToolText*)context;
  /* Capacity counts UTF-16 units including the terminator. Growth adds half of n, so n = 10 gives
     16 units, or 32 bytes. */
  if (n + 1 > text->capacity) {
    uint32_t capacity = n + 1 + n / 2;
    /* After init, characters is NULL, so the first call acts as a plain allocation. */
    void* p = realloc(pair->characters, (size_t)capacity * 2);
    if (p == NULL) return QEL_E_OUT_OF_MEMORY;
    pair->characters = p;
    text->capacity = capacity;
  }
  pair->length = n;
  ((QelChar16*)pair->characters)[n] = 0;
  return QEL_OK;
}

static Result TextReserve(QelStringPair* pair, uint32_t n, void* context) {
  QelToolText* text = (QelToolText*)context;
  uint32_t length = pair->length;
  /* Reserve only grows the buffer. It never shrinks it and never changes the visible length. */
  if (n + 1 <= text->capacity) return QEL_OK;
  Result r = TextResize(pair, n, context);
  /* TextResize moved the length and terminator to n, so both are put back at the old length. */
  pair->length = length;
  if (r >= 0) ((QelChar16*)pair->characters)[length] = 0;
  return r;
}

static const QelMutableStringTable kTextTable = {1, TextResize, TextReserve, NULL, NULL};

void QelToolTextInit(QelToolText* text) {
  memset(text, 0, sizeof *text);
  text->record.table = &kTextTable;
  /* The context points back at the wrapper, which lets the callbacks reach capacity from the
     record alone. */
  text->record.context = text;
}

void QelToolTextFree(QelToolText* text) {
  free(text->record.characters);
  /* Re-initialising leaves an empty text ready for reuse. */
  QelToolTextInit(text);
}

QelChar16* QelToolFromUtf8(const char* utf8, uint32_t* length) {
  size_t n = strlen(utf8);
  /* n bytes never produce more than n units, because a four-byte sequence yields two, so n + 1
     covers the terminator. */
  QelChar16* out = (QelChar16*)malloc((n + 1) * 2);
  if (out == NULL) return NULL;
  uint32_t at = 0;
  const unsigned char* p = (const unsigned char*)utf8;
  while (*p) {
    uint32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    /* The mask keeps the payload bits of the lead byte: 0xE2 with two continuation bytes keeps
       0xE2 & 0x0F = 2. */
    if (more) c &= 0x3Fu >> more;
    while (more-- > 0 && (*p & 0xC0) == 0x80) c = (c << 6) | (*p++ & 0x3Fu);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      /* U+1F600 gives 0xF600 after the subtraction, which splits into 0xD83D and 0xDE00. */
      out[at++] = (QelChar16)(0xD800 + ((c - 0x10000) >> 10));
      out[at++] = (QelChar16)(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      /* Values above U+10FFFF become U+FFFD; everything else up to 0xFFFF is stored as-is. */
      out[at++] = (QelChar16)(c > 0xFFFF ? 0xFFFD : c);
    }
  }
  out[at] = 0;
  *length = at;
  return out;
}

void QelToolPrintUtf16(const QelChar16* text, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t c = text[i];
    /* A high surrogate is combined only when a low surrogate directly follows it inside length.
       Any other surrogate becomes U+FFFD. */
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      putchar((int)c);
    } else if (c < 0x800) {
      /* For example, U+00E9 prints as 0xC3 0xA9. */
      putchar((int)(0xC0 | (c >> 6)));
      putchar((int)(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      putchar((int)(0xE0 | (c >> 12)));
      putchar((int)(0x80 | ((c >> 6) & 0x3F)));
      putchar((int)(0x80 | (c & 0x3F)));
    } else {
      putchar((int)(0xF0 | (c >> 18)));
      putchar((int)(0x80 | ((c >> 12) & 0x3F)));
      putchar((int)(0x80 | ((c >> 6) & 0x3F)));
      putchar((int)(0x80 | (c & 0x3F)));
    }
  }
  putchar('\n');
}
