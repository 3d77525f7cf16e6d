// CRC-32 by carry-less multiplication: folds 64 bytes per step with PCLMULQDQ, for processors
// that have it (chosen at run time; zlib's table code otherwise).
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace qel::sysx {

// True when the processor has PCLMULQDQ and SSE4.1.
bool HasCarrylessMultiply();

// Advances the CRC register `state` (the inverted running CRC, as the table algorithm keeps
// it) over `length` bytes; `length` is at least 64 and a multiple of 16.
uint32_t Crc32FoldPclmul(uint32_t state, const uint8_t* data, size_t length);

}  // namespace qel::sysx
