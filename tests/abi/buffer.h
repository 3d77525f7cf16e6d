/* An output-string record for the C tests: a malloc'd buffer of 8- or 16-bit elements that
 * keeps a terminator after the content, counts Resize calls and can fail the Nth one. */
#ifndef QEL_ABI_BUFFER_H
#define QEL_ABI_BUFFER_H

#include <qel/qel.h>
#include <stdlib.h>
#include <string.h>

typedef struct Buffer {
  QelMutableStringRefBase2 record;
  uint32_t elementSize;
  uint32_t capacity;
  int resizeCalls;
  int failResizeAt; /* 0: never */
} Buffer;

static Result BufferResize(QelStringPair* pair, uint32_t n, void* context) {
  Buffer* b = (Buffer*)context;
  ++b->resizeCalls;
  if (b->failResizeAt != 0 && b->resizeCalls == b->failResizeAt) return QEL_E_BUFFER_TOO_SMALL;
  if (n + 1 > b->capacity) {
    void* grown = realloc(pair->characters, (size_t)(n + 1) * b->elementSize);
    if (grown == NULL) return QEL_E_OUT_OF_MEMORY;
    pair->characters = grown;
    b->capacity = n + 1;
  }
  pair->length = n;
  memset((char*)pair->characters + (size_t)n * b->elementSize, 0, b->elementSize);
  return QEL_OK;
}
static Result BufferReserve(QelStringPair* pair, uint32_t n, void* context) {
  (void)pair;
  (void)n;
  (void)context;
  return QEL_OK;
}
static const QelMutableStringTable kBufferTable = {1, BufferResize, BufferReserve, NULL, NULL};

static void BufferInit(Buffer* b, uint32_t elementSize) {
  memset(b, 0, sizeof *b);
  b->record.table = &kBufferTable;
  b->record.context = b;
  b->elementSize = elementSize;
}
static void BufferFree(Buffer* b) { free(b->record.characters); }

#endif
