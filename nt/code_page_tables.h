// The byte-to-UTF-16 tables of the stand-in's two code pages (generated data) and the reverse
// lookups built from them.
#pragma once

#include <cstdint>

extern const uint16_t kAnsiCodePageToUnicode[256];
extern const uint16_t kOemCodePageToUnicode[256];

// A single-byte code page: its table and the reverse map (UTF-16 unit to byte, '?' for units the
// page lacks), built once on first use.
struct SingleByteCodePage {
  const uint16_t* toUnicode;
  const uint8_t* fromUnicode;  // 65536 entries
};
const SingleByteCodePage& AnsiCodePage();
const SingleByteCodePage& OemCodePage();
