/* UTF-8 command-line text to UTF-16 and back, and a growable UTF-16 output record for the
 * library's string operations. */
#ifndef QEL_TOOL_TEXT_IO_H
#define QEL_TOOL_TEXT_IO_H

#include <qel/qel.h>

/* A QelMutableStringRefBase2 over a malloc'd, zero-terminated UTF-16 buffer. */
typedef struct QelToolText {
  QelMutableStringRefBase2 record;
  uint32_t capacity;
} QelToolText;

void QelToolTextInit(QelToolText* text);
void QelToolTextFree(QelToolText* text);
/* Decodes UTF-8 into a new malloc'd UTF-16 array; *length gets its units. NULL on failure. */
QelChar16* QelToolFromUtf8(const char* utf8, uint32_t* length);
/* Prints UTF-16 units as UTF-8 followed by a newline. */
void QelToolPrintUtf16(const QelChar16* text, uint32_t length);

#endif
