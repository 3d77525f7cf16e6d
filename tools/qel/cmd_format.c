/* `qel format`: formats its arguments with the library's engine. Each directive of the format
 * decides how the next command-line argument is read (integer, double, character, string),
 * exactly as a C caller's va_list would carry it: 32-bit words, two for 64-bit integers and
 * doubles. Text is UTF-8 on the command line and on standard output. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host.h"

/* Capacity of the packed argument list in 32-bit words; past it PushWord only latches error, and
   QelRunFormat then skips the engine and exits with 2. */
#define kMaxWords 512
#define kMaxStrings 128

/* Builder for the engine's argument list: words receives the packed values, argv, argc and next
   form a cursor over the remaining command-line arguments, and error latches any overflow,
   allocation failure or shortage. */
typedef struct Arguments {
  uint32_t words[kMaxWords];
  uint32_t count;
  char** argv;
  int argc;
  int next;
  /* UTF-16 copies and counted strings made for the directives that need them */
  void* owned[kMaxStrings];
  int ownedCount;
  int error;
} Arguments;

static void PushWord(Arguments* a, uint32_t w) {
  if (a->count >= kMaxWords) {
    a->error = 1;
    return;
  }
  a->words[a->count++] = w;
}
/* Low word first, then high: 0x100000002 pushes 2, then 1. */
static void Push64(Arguments* a, uint64_t v) {
  PushWord(a, (uint32_t)v);
  PushWord(a, (uint32_t)(v >> 32));
}
static void PushPointer(Arguments* a, const void* p) { PushWord(a, (uint32_t)(uintptr_t)p); }

/* With no argument left it reports, latches error and returns "0", so the caller still parses a
   value and typing continues to the end of the format. */
static const char* NextArg(Arguments* a) {
  if (a->next >= a->argc) {
    fprintf(stderr, "qel format: too few arguments for the format\n");
    a->error = 1;
    return "0";
  }
  return a->argv[a->next++];
}

/* Zeroed block recorded in owned and freed by QelRunFormat only after the engine has read through
   the pointers in words; NULL with error set when the table is full or calloc fails. */
static void* Own(Arguments* a, size_t size) {
  if (a->ownedCount >= kMaxStrings) {
    a->error = 1;
    return NULL;
  }
  void* p = calloc(1, size);
  if (p == NULL) {
    a->error = 1;
    return NULL;
  }
  a->owned[a->ownedCount++] = p;
  return p;
}

/* UTF-8 to zero-terminated UTF-16; *units gets the length. Bad bytes become U+FFFD. */
static uint16_t* ToUtf16(Arguments* a, const char* s, uint32_t* units) {
  /* Each input byte yields at most one UTF-16 unit (four bytes make one surrogate pair), so a
     block of 2*(n+1) units always holds the output and its terminator. */
  size_t n = strlen(s);
  uint16_t* out = (uint16_t*)Own(a, (n + 1) * 2 * sizeof(uint16_t));
  if (out == NULL) return NULL;
  uint32_t k = 0;
  const unsigned char* p = (const unsigned char*)s;
  while (*p != 0) {
    uint32_t cp = *p++;
    /* The lead byte sets the continuation count: 0xF0 and up three, 0xE0 two, 0xC0 one; a stray
       0x80..0xBF byte gets zero and becomes U+FFFD. */
    int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    if (cp >= 0x80 && extra == 0) cp = 0xFFFD;
    /* Keeps the lead byte's payload bits with mask 0x1F, 0x0F or 0x07; e.g. 0xC3 0xA9 gives (0x03
       << 6) | 0x29 = 0xE9. */
    if (extra != 0) cp &= 0x3Fu >> extra;
    for (; extra > 0; --extra) {
      /* A bad continuation byte is not consumed, so it is decoded again as the next character; the
         terminator also ends the sequence here. */
      if ((*p & 0xC0) != 0x80) {
        cp = 0xFFFD;
        break;
      }
      cp = (cp << 6) | (*p++ & 0x3F);
    }
    /* U+1F600 minus 0x10000 is 0xF600, giving units 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
       0xDE00. */
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      out[k++] = (uint16_t)(0xD800 + (cp >> 10));
      out[k++] = (uint16_t)(0xDC00 + (cp & 0x3FF));
    } else {
      out[k++] = (uint16_t)cp;
    }
  }
  out[k] = 0;
  if (units != NULL) *units = k;
  return out;
}

/* Pushes the words of one directive. `kind`: 0 none, 1 w, 2 hh, 3 h, 4 l, 5 I/z, 6 I32,
 * 7 I64, 8 ll -- as the engine reads them. */
static void TypeDirective(Arguments* a, char conversion, int kind, int wide) {
  const char* arg;
  switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      if (kind == 1) return;
      arg = NextArg(a);
      /* ll and I64 take two words; d and i parse with strtoll so "-1" becomes all ones, the others
         with strtoull; base 0 accepts 0x hex and leading-0 octal. */
      if (kind == 7 || kind == 8) Push64(a, conversion == 'd' || conversion == 'i'
                                                ? (uint64_t)strtoll(arg, NULL, 0)
                                                : strtoull(arg, NULL, 0));
      else PushWord(a, (uint32_t)strtoll(arg, NULL, 0));
      return;
    case 'p':
      PushWord(a, (uint32_t)strtoul(NextArg(a), NULL, 0));
      return;
    case 'c': {
      uint32_t units = 0;
      /* Pushes the first UTF-16 unit of the argument, which is the high surrogate for a character
         above U+FFFF, or 0 for an empty argument. */
      uint16_t* w = ToUtf16(a, NextArg(a), &units);
      PushWord(a, w != NULL ? w[0] : 0);
      return;
    }
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G': {
      double d = strtod(NextArg(a), NULL);
      uint64_t bits;
      memcpy(&bits, &d, 8);
      Push64(a, bits);
      return;
    }
    case 's':
    case 'S': {
      int utf16;
      /* h forces narrow, l forces UTF-16, plain %s follows the format's width and plain %S is
         UTF-16 only in a narrow format; other combinations, such as %S in a --wide format, push
         nothing. */
      if (kind == 3) utf16 = 0;
      else if (conversion == 's' && kind == 0) utf16 = wide;
      else if (kind == 4 || (conversion == 'S' && kind == 0 && !wide)) utf16 = 1;
      else return; /* written as text, no argument */
      arg = NextArg(a);
      PushPointer(a, utf16 ? (const void*)ToUtf16(a, arg, NULL) : (const void*)arg);
      return;
    }
    case 'r':
      if (kind != 0) return;
      /* %r pushes a pointer and then a length in the format's width: UTF-16 units with --wide,
         bytes without. */
      arg = NextArg(a);
      if (wide) {
        uint32_t units = 0;
        PushPointer(a, ToUtf16(a, arg, &units));
        PushWord(a, units);
      } else {
        PushPointer(a, arg);
        PushWord(a, (uint32_t)strlen(arg));
      }
      return;
    case 'Z': {
      if (kind != 0 && kind != 1) return;
      arg = NextArg(a);
      QelCountedString8* counted = (QelCountedString8*)Own(a, sizeof(QelCountedString8));
      if (counted == NULL) return;
      if (kind == 1) {
        uint32_t units = 0;
        const uint16_t* w = ToUtf16(a, arg, &units);
        /* Counted lengths are in bytes: "é" gives one unit, so length and maximumLength are 2. */
        counted->length = counted->maximumLength = (uint16_t)(units * 2);
        counted->buffer = (const char*)w;
      } else {
        counted->length = counted->maximumLength = (uint16_t)strlen(arg);
        counted->buffer = arg;
      }
      PushPointer(a, counted);
      return;
    }
    default:
      return;
  }
}

/* Walks the format as the engine does, typing each directive's arguments. */
static void TypeFormat(Arguments* a, const char* p, int wide) {
  /* The first match wins, so I32 and I64 come before I, ll before l and hh before h. */
  static const struct {
    const char* text;
    int kind;
  } kModifiers[] = {{"I32", 6}, {"I64", 7}, {"ll", 8}, {"hh", 2}, {"l", 4},
                    {"h", 3},   {"w", 1},   {"I", 5},  {"z", 5}};
  while ((p = strchr(p, '%')) != NULL) {
    ++p;
    while (*p != 0 && strchr(" #+-0", *p) != NULL) ++p;
    /* A * width consumes one argument and pushes it before the directive's own words; "%.*s"
       likewise pushes the precision, then the string pointer. */
    for (; (*p >= '0' && *p <= '9') || *p == '*'; ++p)
      if (*p == '*') {
        PushWord(a, (uint32_t)strtol(NextArg(a), NULL, 0));
        ++p;
        break;
      }
    if (*p == '.') {
      for (++p; (*p >= '0' && *p <= '9') || *p == '*'; ++p)
        if (*p == '*') {
          PushWord(a, (uint32_t)strtol(NextArg(a), NULL, 0));
          ++p;
          break;
        }
    }
    int kind = 0;
    for (size_t i = 0; i < sizeof kModifiers / sizeof kModifiers[0]; ++i) {
      size_t n = strlen(kModifiers[i].text);
      /* p[n] != 0 means a modifier at the very end is not taken: "%l" keeps kind 0 and 'l' is
         typed as a conversion that pushes nothing. */
      if (strncmp(p, kModifiers[i].text, n) == 0 && p[n] != 0) {
        kind = kModifiers[i].kind;
        p += n;
        break;
      }
    }
    if ((unsigned char)*p < 0x20) continue; /* a lone percent sign */
    TypeDirective(a, *p, kind, wide);
    /* Stepping past the conversion means "%%" is typed once, as a conversion with no argument, and
       its second percent is not rescanned as a new directive. */
    ++p;
  }
}

/* An output-string record on the C heap. */
typedef struct HeapRecord {
  QelMutableStringRefBase2 record;
  size_t elementSize;
} HeapRecord;
/* Grows to n characters plus one element of room and sets length; on failure the old block stays
   in pair->characters and is still freed at the end. */
static Result HeapResize(QelStringPair* pair, uint32_t n, void* context) {
  HeapRecord* r = (HeapRecord*)context;
  void* grown = realloc(pair->characters, ((size_t)n + 1) * r->elementSize);
  if (grown == NULL) return QEL_E_OUT_OF_MEMORY;
  pair->characters = grown;
  pair->length = n;
  return QEL_OK;
}
static Result HeapReserve(QelStringPair* pair, uint32_t n, void* context) {
  (void)pair;
  (void)n;
  (void)context;
  return QEL_OK;
}
static const QelMutableStringTable kHeapTable = {1, HeapResize, HeapReserve, NULL, NULL};

/* UTF-16 to UTF-8 on standard output. */
static void PrintUtf16(const uint16_t* w, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t cp = w[i];
    /* A high surrogate joins a following low one: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
       0x1F600. */
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[++i] - 0xDC00);
    if (cp < 0x80) {
      putchar((int)cp);
    } else if (cp < 0x800) {
      putchar((int)(0xC0 | (cp >> 6)));
      putchar((int)(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      putchar((int)(0xE0 | (cp >> 12)));
      putchar((int)(0x80 | ((cp >> 6) & 0x3F)));
      putchar((int)(0x80 | (cp & 0x3F)));
    } else {
      putchar((int)(0xF0 | (cp >> 18)));
      putchar((int)(0x80 | ((cp >> 12) & 0x3F)));
      putchar((int)(0x80 | ((cp >> 6) & 0x3F)));
      putchar((int)(0x80 | (cp & 0x3F)));
    }
  }
}

static Result DeliverInto(void* object, void* context) {
  *(void**)context = object;
  return QEL_OK;
}

int QelRunFormat(QelHost* host, int argc, char** argv) {
  int wide = 0;
  int first = 1;
  if (argc > 1 && strcmp(argv[1], "--wide") == 0) {
    wide = 1;
    first = 2;
  }
  if (argc <= first) {
    fprintf(stderr, "usage: qel format [--wide] FORMAT [ARGUMENTS...]\n");
    return 2;
  }
  static const ReceiverTable table = {1, DeliverInto};
  QelStringServices* strings = NULL;
  ObjectReceiver receiver = {&table, &strings, QEL_STRING_SERVICES_MAX_VERSION, {NULL, NULL}};
  Result r = host->root->table->GetStringServices(host->root, &receiver);
  if (r < 0) return QelReportFailure("GetStringServices", r);

  /* Static storage keeps the word array out of the stack frame; the memset is needed because a
     static keeps the previous call's values. */
  static Arguments args;
  memset(&args, 0, sizeof args);
  args.argv = argv;
  args.argc = argc;
  args.next = first + 1;
  const char* format = argv[first];
  TypeFormat(&args, format, wide);
  if (args.next < argc) fprintf(stderr, "qel format: %d argument(s) left over\n", argc - args.next);

  HeapRecord out;
  memset(&out, 0, sizeof out);
  out.record.table = &kHeapTable;
  out.record.context = &out;
  const uint32_t charset = 4; /* UTF-8, the terminal's encoding */
  if (!args.error) {
    if (wide) {
      uint16_t* wideFormat = ToUtf16(&args, format, NULL);
      out.elementSize = 2;
      r = QEL_FACET_SLOT(strings, QEL_STRING_SLOT_FORMAT_TO_BUFFER_W, QelFormatToBufferWFn)(
          strings, charset, &out.record, wideFormat, args.words);
    } else {
      out.elementSize = 1;
      r = QEL_FACET_SLOT(strings, QEL_STRING_SLOT_FORMAT_TO_BUFFER, QelFormatToBufferFn)(
          strings, charset, &out.record, format, args.words);
    }
  }
  int exitCode = 0;
  if (args.error) {
    fprintf(stderr, "qel format: cannot build the argument list\n");
    exitCode = 2;
  } else if (r < 0) {
    exitCode = QelReportFailure("format", r);
  } else {
    if (wide) PrintUtf16((const uint16_t*)out.record.characters, out.record.length);
    else fwrite(out.record.characters, 1, out.record.length, stdout);
    putchar('\n');
  }
  /* Owned copies are freed only here, after the engine has returned, because words pointed into
     them. */
  free(out.record.characters);
  for (int i = 0; i < args.ownedCount; ++i) free(args.owned[i]);
  return exitCode;
}
