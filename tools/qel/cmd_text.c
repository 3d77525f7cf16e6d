/* The text commands of the command-line host: `convert` recodes a file (or standard input)
 * between two encodings by code, `upper` and `lower` change the case of a file's text. All go
 * through interface 6 of the library (slots 2, 4, 6, 23 and 24). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host.h"

/* ------------------------------------------------------------ an output record over malloc */
typedef struct Output {
  /* The engine receives record; its context points back to the whole Output so OutputResize can
     reach elementSize and capacity. */
  QelMutableStringRefBase2 record;
  QelMutableStringTable table;
  uint32_t elementSize;
  uint32_t capacity; /* elements, terminator included */
} Output;

static Result OutputResize(QelStringPair* pair, uint32_t n, void* context) {
  Output* o = (Output*)context;
  /* Rejects any n whose byte count would pass 0x7FFFFFFF, e.g. n = 0x3FFFFFFF with 2-byte
     elements, before n + 1 or the byte size can overflow. */
  if (n >= 0x7FFFFFFFu / o->elementSize) return QEL_E_OUT_OF_MEMORY;
  if (n + 1 > o->capacity) {
    /* Growth is 1.5 times the old capacity, or exactly n + 1 if that is larger: from 0, resizing
       to 10 allocates 11 elements; a later resize to 12 grows to 16. */
    uint32_t grown = o->capacity + o->capacity / 2;
    if (grown < n + 1) grown = n + 1;
    void* p = realloc(pair->characters, (size_t)grown * o->elementSize);
    if (p == NULL) return QEL_E_OUT_OF_MEMORY;
    pair->characters = p;
    o->capacity = grown;
  }
  pair->length = n;
  /* Writes a zero terminator after the n characters on every resize, shrinking ones too, since
     capacity always has room for n + 1. */
  memset((char*)pair->characters + (size_t)n * o->elementSize, 0, o->elementSize);
  return QEL_OK;
}
static Result OutputReserve(QelStringPair* pair, uint32_t n, void* context) {
  (void)pair;
  (void)n;
  (void)context;
  return QEL_OK;
}
/* The record points at the Output's own table and at the Output itself, so an Output must stay in
   place after this call. */
static void OutputInit(Output* o, uint32_t elementSize) {
  memset(o, 0, sizeof *o);
  o->table.version = 1;
  o->table.Resize = OutputResize;
  o->table.Reserve = OutputReserve;
  o->elementSize = elementSize;
  o->record.table = &o->table;
  o->record.context = o;
}
static void OutputFree(Output* o) { free(o->record.characters); }

/* ------------------------------------------------------------ files */
/* Reads all of `path` ("-" or NULL: standard input) into a malloc block. */
static int ReadAll(const char* path, uint8_t** data, uint32_t* length) {
  /* A path of "-" or NULL reads standard input, which is not closed afterwards. */
  FILE* f = (path == NULL || strcmp(path, "-") == 0) ? stdin : fopen(path, "rb");
  if (f == NULL) {
    perror(path);
    return 0;
  }
  /* Starts at 64 KiB and doubles each time it fills; doubling stops once capacity reaches
     0x40000000 bytes, and reading ends there. */
  size_t size = 0, capacity = 65536;
  uint8_t* buffer = malloc(capacity);
  size_t got;
  /* fread returning 0 ends the loop at both end of file and error; ferror below tells them apart. */
  while (buffer != NULL && (got = fread(buffer + size, 1, capacity - size, f)) > 0) {
    size += got;
    if (size == capacity) {
      if (capacity >= 0x40000000u) break;
      uint8_t* grown = realloc(buffer, capacity * 2);
      if (grown == NULL) {
        free(buffer);
        buffer = NULL;
        break;
      }
      buffer = grown;
      capacity *= 2;
    }
  }
  int ok = buffer != NULL && !ferror(f);
  if (f != stdin) fclose(f);
  if (!ok) {
    fprintf(stderr, "qel: cannot read %s\n", path ? path : "standard input");
    free(buffer);
    return 0;
  }
  *data = buffer;
  *length = (uint32_t)size;
  return 1;
}

/* "-" or NULL writes to standard output, which is flushed, not closed; a failed close or flush
   counts as a failed write. */
static int WriteAll(const char* path, const void* data, size_t length) {
  FILE* f = (path == NULL || strcmp(path, "-") == 0) ? stdout : fopen(path, "wb");
  if (f == NULL) {
    perror(path);
    return 0;
  }
  int ok = fwrite(data, 1, length, f) == length;
  if (f != stdout) ok = fclose(f) == 0 && ok;
  else ok = fflush(f) == 0 && ok;
  if (!ok) fprintf(stderr, "qel: cannot write %s\n", path ? path : "standard output");
  return ok;
}

/* ------------------------------------------------------------ arguments */
typedef struct TextArgs {
  long from, to;
  const char* in;
  const char* out;
} TextArgs;

/* Accepts only a whole, non-negative decimal number; it is not checked against the listed codes
   here. */
static int ParseCode(const char* text, long* code) {
  char* end = NULL;
  long v = strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0) {
    fprintf(stderr, "qel: '%s' is not an encoding code (0 ANSI, 1 ISO-8859-1, 2 OEM, 4 UTF-8, "
                    "5 UTF-16LE, 6 UTF-32LE, 9 UTF-16BE, 10 UTF-32BE)\n", text);
    return 0;
  }
  *code = v;
  return 1;
}

/* Options --from N, --to N (or --encoding N for both), then [in [out]]. */
static int ParseArgs(int argc, char** argv, TextArgs* a) {
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    if ((strcmp(argv[i], "--from") == 0 || strcmp(argv[i], "--to") == 0 ||
         strcmp(argv[i], "--encoding") == 0) && i + 1 < argc) {
      long code;
      if (!ParseCode(argv[i + 1], &code)) return 0;
      /* The third character picks the target: "--to" sets only to, "--from" only from,
         "--encoding" both. */
      if (argv[i][2] != 't') a->from = code;
      if (argv[i][2] != 'f') a->to = code;
      ++i;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      fprintf(stderr, "qel: %s: unknown option '%s'\n", argv[0], argv[i]);
      return 0;
    } else if (files == 0) {
      a->in = argv[i], ++files;
    } else if (files == 1) {
      a->out = argv[i], ++files;
    } else {
      fprintf(stderr, "qel: %s: too many arguments\n", argv[0]);
      return 0;
    }
  }
  return 1;
}

static Result DeliverInto(void* object, void* context) {
  *(void**)context = object;
  return QEL_OK;
}

static QelStringServices* Strings(QelHost* host) {
  static const ReceiverTable table = {1, DeliverInto};
  QelStringServices* strings = NULL;
  ObjectReceiver receiver = {&table, &strings, QEL_STRING_SERVICES_MAX_VERSION, {0, 0}};
  Result r = host->root->table->GetStringServices(host->root, &receiver);
  if (r < 0) {
    QelReportFailure("GetStringServices", r);
    return NULL;
  }
  return strings;
}

/* ------------------------------------------------------------ commands */
int QelRunConvert(QelHost* host, int argc, char** argv) {
  /* -1 marks a code as unset; convert needs both codes. */
  TextArgs a = {-1, -1, NULL, NULL};
  if (!ParseArgs(argc, argv, &a)) return 2;
  if (a.from < 0 || a.to < 0) {
    fprintf(stderr, "usage: qel convert --from CODE --to CODE [IN|- [OUT|-]]\n");
    return 2;
  }
  QelStringServices* strings = Strings(host);
  if (strings == NULL) return 1;
  uint8_t* data = NULL;
  uint32_t length = 0;
  if (!ReadAll(a.in, &data, &length)) return 1;
  Output out;
  OutputInit(&out, 1);
  /* The slot takes the target code before the source code. */
  Result r = QEL_FACET_SLOT(strings, QEL_STRING_SLOT_RECODE, QelRecodeFn)(
      strings, &out.record, data, length, (uint32_t)a.to, (uint32_t)a.from);
  int exitCode;
  if (r < 0) {
    char what[64];
    snprintf(what, sizeof what, "convert from %ld to %ld", a.from, a.to);
    exitCode = QelReportFailure(what, r);
  } else {
    exitCode = WriteAll(a.out, out.record.characters, out.record.length) ? 0 : 1;
  }
  OutputFree(&out);
  free(data);
  return exitCode;
}

/* Decodes the input in its encoding, maps its case with slot `slot`, encodes it back. */
static int RunCase(QelHost* host, int argc, char** argv, int slot) {
  /* Both codes default to 4, UTF-8 in ParseCode's list, and the options may change them. */
  TextArgs a = {4, 4, NULL, NULL};
  if (!ParseArgs(argc, argv, &a)) return 2;
  QelStringServices* strings = Strings(host);
  if (strings == NULL) return 1;
  uint8_t* data = NULL;
  uint32_t length = 0;
  if (!ReadAll(a.in, &data, &length)) return 1;
  /* One record per stage: bytes to UTF-16, UTF-16 case-mapped, UTF-16 back to bytes; step names
     the stage that failed for the report. */
  Output wide, mapped, bytes;
  OutputInit(&wide, 2);
  OutputInit(&mapped, 2);
  OutputInit(&bytes, 1);
  const char* step = "decode";
  Result r = QEL_FACET_SLOT(strings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn)(strings, &wide.record, data,
                                                                     length, (uint32_t)a.from);
  if (r >= 0) {
    step = slot == QEL_STRING_SLOT_TO_UPPER ? "upper-case" : "lower-case";
    /* Both case slots are called through the upper-case function type with 0 as the second
       argument. */
    r = QEL_FACET_SLOT(strings, slot, QelToUpperFn)(strings, 0, &mapped.record,
                                                    (const QelChar16*)wide.record.characters,
                                                    wide.record.length);
  }
  if (r >= 0) {
    step = "encode";
    r = QEL_FACET_SLOT(strings, QEL_STRING_SLOT_FROM_UTF16, QelFromUtf16Fn)(
        strings, &bytes.record, (const QelChar16*)mapped.record.characters, mapped.record.length,
        (uint32_t)a.to);
  }
  /* Output is written only when all three stages succeeded. */
  int exitCode = r < 0 ? QelReportFailure(step, r)
                       : (WriteAll(a.out, bytes.record.characters, bytes.record.length) ? 0 : 1);
  OutputFree(&wide);
  OutputFree(&mapped);
  OutputFree(&bytes);
  free(data);
  return exitCode;
}

int QelRunUpper(QelHost* host, int argc, char** argv) {
  return RunCase(host, argc, argv, QEL_STRING_SLOT_TO_UPPER);
}
int QelRunLower(QelHost* host, int argc, char** argv) {
  return RunCase(host, argc, argv, QEL_STRING_SLOT_TO_LOWER);
}
