/* An output-string record for the C tests: a heap buffer grown with realloc. */
#ifndef QEL_ABI_OUT_BYTES_H
#define QEL_ABI_OUT_BYTES_H

#include <qel/qel.h>
#include <stdlib.h>

/* Sizes the buffer in bytes, one per character plus one spare, and records the new length. If
   realloc fails, the old buffer and length are kept and the failure code is returned. */
static Result OutResize(QelStringPair* pair, uint32_t length, void* context) {
  (void)context;
  void* grown = realloc(pair->characters, length + 1u);
  if (grown == NULL) return QEL_E_OUT_OF_MEMORY;
  pair->characters = grown;
  pair->length = length;
  return QEL_OK;
}
/* Accepts any capacity and does nothing, so all growth happens in OutResize. */
static Result OutReserve(QelStringPair* pair, uint32_t capacity, void* context) {
  (void)pair;
  (void)capacity;
  (void)context;
  return QEL_OK;
}
static const QelMutableStringTable kOutTable = {1, OutResize, OutReserve, NULL, NULL};

static QelMutableStringRefBase2 OutBytes(void) {
  /* The record starts with no buffer and length 0, so the first Resize's realloc acts as malloc. */
  QelMutableStringRefBase2 out = {&kOutTable, NULL, NULL, 0};
  return out;
}
/* Frees the buffer and resets the record, so calling it again or reusing the record does no harm. */
static void OutFree(QelMutableStringRefBase2* out) {
  free(out->characters);
  out->characters = NULL;
  out->length = 0;
}

#endif
