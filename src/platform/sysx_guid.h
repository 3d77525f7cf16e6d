// Identifiers of the support library: 16-byte unique identifiers and their 36-character text
// form (8-4-4-4-12 upper-case hexadecimal digits, no braces).
#pragma once

#include <qel/qel.h>
#include <stdint.h>

#include "platform/sysx.h"

struct QelGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(QelGuid) == 16, "an identifier is 16 bytes");

class QEL_SYSX_API QelGuidUtils {
 public:
  static constexpr uint32_t kTextLength = 36;
  // A fresh identifier, unique within the machine for practical purposes (random, in the
  // version-4 layout). Negative when the system cannot supply randomness.
  static Result CreateLuid(QelGuid* out);
  // Writes the 36-character text and a terminating zero to `text`.
  static void GetString(const QelGuid& id, char16_t text[kTextLength + 1]);
  // Appends the 36-character text to a UTF-16 output record; the record's code on failure.
  static Result GetStringAppend(const QelGuid& id, QelMutableStringRefBase2* out);
  // Copies 16 bytes into an identifier.
  static void Assign(QelGuid* id, const void* bytes);
};

// A random 32-bit value.
extern "C" QEL_SYSX_API uint32_t QelGenerateRandomDWord();
