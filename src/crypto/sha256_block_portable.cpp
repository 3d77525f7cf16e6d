// SHA-256 compression in plain C++: the rounds unrolled eight at a time with the working
// variables rotated by renaming rather than by moves.
#include "crypto/cpu_features.h"
#include "crypto/sha256_block.h"

namespace qel::crypto {

// Read one entry per round by the portable rounds, and four at a time through 128-bit loads by the
// SHA-extension function. The order of the entries matters to both.
const uint32_t kSha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2,
};

namespace {

// Every caller here passes n between 2 and 25, so `32 - n` never becomes a shift by 32.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
// Message words are read big-endian, so bytes 01 02 03 04 give 0x01020304.
inline uint32_t LoadBigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline uint32_t BigSigma0(uint32_t x) { return Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22); }
inline uint32_t BigSigma1(uint32_t x) { return Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25); }
inline uint32_t SmallSigma0(uint32_t x) { return Rotr(x, 7) ^ Rotr(x, 18) ^ (x >> 3); }
inline uint32_t SmallSigma1(uint32_t x) { return Rotr(x, 17) ^ Rotr(x, 19) ^ (x >> 10); }
// Takes each bit from `f` where `e` is 1 and from `g` where `e` is 0. With e = 1 this is g ^ (f ^
// g) = f; with e = 0 it is g.
inline uint32_t Choose(uint32_t e, uint32_t f, uint32_t g) { return g ^ (e & (f ^ g)); }
// A bit is set when at least two of `a`, `b` and `c` have it set.
inline uint32_t Majority(uint32_t a, uint32_t b, uint32_t c) { return (a & b) | (c & (a | b)); }

}  // namespace

// One round updates only `d` and `h`: `h` becomes the new first working variable and `d` the new
// fifth. The caller then shifts the argument names one place instead of moving all eight values.
#define QEL_SHA256_ROUND(a, b, c, d, e, f, g, h, i)                          \
  do {                                                                       \
    uint32_t t1 = h + BigSigma1(e) + Choose(e, f, g) + kSha256RoundConstants[(i)] + w[(i)]; \
    uint32_t t2 = BigSigma0(a) + Majority(a, b, c);                          \
    d += t1;                                                                 \
    h = t1 + t2;                                                             \
  } while (0)

void Sha256BlocksPortable(uint32_t state[8], const uint8_t* data, size_t blocks) {
  uint32_t w[64];
  for (; blocks != 0; --blocks, data += 64) {
    // The first 16 schedule words come straight from the block.
    for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(data + 4 * i);
    // The remaining 48 words each mix four earlier ones, so `w` has to be filled in order.
    for (int i = 16; i < 64; ++i)
      w[i] = SmallSigma1(w[i - 2]) + w[i - 7] + SmallSigma0(w[i - 15]) + w[i - 16];
    // The working copies start from the chaining words so the feed-forward below can add the
    // block's result to the old state.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    // Each pass runs eight rounds. After eight renamings, every name again holds the variable it
    // started with, so `a` to `h` are correct at the end of each pass. Round `i + 0` writes the
    // new first variable into `h`, which round `i + 1` then passes as `a`.
    for (int i = 0; i < 64; i += 8) {
      QEL_SHA256_ROUND(a, b, c, d, e, f, g, h, i + 0);
      QEL_SHA256_ROUND(h, a, b, c, d, e, f, g, i + 1);
      QEL_SHA256_ROUND(g, h, a, b, c, d, e, f, i + 2);
      QEL_SHA256_ROUND(f, g, h, a, b, c, d, e, i + 3);
      QEL_SHA256_ROUND(e, f, g, h, a, b, c, d, i + 4);
      QEL_SHA256_ROUND(d, e, f, g, h, a, b, c, i + 5);
      QEL_SHA256_ROUND(c, d, e, f, g, h, a, b, i + 6);
      QEL_SHA256_ROUND(b, c, d, e, f, g, h, a, i + 7);
    }
    // The feed-forward adds the compressed result to the chaining state before the next block.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#undef QEL_SHA256_ROUND

// Decided on every call; the default Sha256Context constructor calls it once for each new context.
Sha256BlockFn BestSha256BlockFunction() {
  return HasShaExtensions() ? &Sha256BlocksShaExtensions : &Sha256BlocksPortable;
}

}  // namespace qel::crypto
