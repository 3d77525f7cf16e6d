// SHA-256 block functions: the compression of whole 64-byte blocks into the chaining words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel::crypto {

// Compresses `blocks` consecutive 64-byte blocks at `data` into `state` (the eight chaining
// words, A first).
using Sha256BlockFn = void (*)(uint32_t state[8], const uint8_t* data, size_t blocks);

// The round constants (the first 32 bits of the fractional parts of the cube roots of the
// first 64 primes).
extern const uint32_t kSha256RoundConstants[64];

// Plain C++ rounds, for every processor.
void Sha256BlocksPortable(uint32_t state[8], const uint8_t* data, size_t blocks);
// The SHA extensions; call only when HasShaExtensions() holds.
void Sha256BlocksShaExtensions(uint32_t state[8], const uint8_t* data, size_t blocks);

// The fastest block function this processor runs.
Sha256BlockFn BestSha256BlockFunction();

}  // namespace qel::crypto
