// CRC-32 folding with PCLMULQDQ, after Intel's "Fast CRC Computation for Generic Polynomials
// Using PCLMULQDQ Instruction" for the reflected ZIP polynomial 0xEDB88320. Four 128-bit lanes
// are folded forward 512 bits at a time, then into one lane, then 128 -> 64 -> 32 bits with
// a Barrett reduction. The constants are x^k mod P for the fold distances, bit-reflected.
#include "crc32_fold.h"

#include <cpuid.h>
#include <immintrin.h>

namespace qel::sysx {

bool HasCarrylessMultiply() {
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return (c & bit_PCLMUL) != 0 && (c & bit_SSE4_1) != 0;
  }();
  return has;
}

namespace {
alignas(16) const uint64_t kFold512[2] = {0x154442bd4ULL, 0x1c6e41596ULL};  // x^(512+-32) mod P
alignas(16) const uint64_t kFold128[2] = {0x1751997d0ULL, 0x0ccaa009eULL};  // x^(128+-32) mod P
alignas(16) const uint64_t kFold64[2] = {0x163cd6124ULL, 0};                // x^64 mod P
alignas(16) const uint64_t kBarrett[2] = {0x1db710641ULL, 0x1f7011641ULL};  // P, floor(x^64 / P)

// Folds `acc` forward by 128 bits (constants in `k`) and adds the next block.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i acc, __m128i k,
                                                              __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(acc, k, 0x00);
  acc = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(acc, low), next);
}

}  // namespace

__attribute__((target("pclmul,sse4.1"))) uint32_t Crc32FoldPclmul(uint32_t state,
                                                                  const uint8_t* data,
                                                                  size_t length) {
  const __m128i* p = reinterpret_cast<const __m128i*>(data);
  __m128i x1 = _mm_loadu_si128(p + 0);
  __m128i x2 = _mm_loadu_si128(p + 1);
  __m128i x3 = _mm_loadu_si128(p + 2);
  __m128i x4 = _mm_loadu_si128(p + 3);
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold512));
  p += 4;
  length -= 64;

  while (length >= 64) {
    __m128i l1 = _mm_clmulepi64_si128(x1, k, 0x00);
    __m128i l2 = _mm_clmulepi64_si128(x2, k, 0x00);
    __m128i l3 = _mm_clmulepi64_si128(x3, k, 0x00);
    __m128i l4 = _mm_clmulepi64_si128(x4, k, 0x00);
    x1 = _mm_clmulepi64_si128(x1, k, 0x11);
    x2 = _mm_clmulepi64_si128(x2, k, 0x11);
    x3 = _mm_clmulepi64_si128(x3, k, 0x11);
    x4 = _mm_clmulepi64_si128(x4, k, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, l1), _mm_loadu_si128(p + 0));
    x2 = _mm_xor_si128(_mm_xor_si128(x2, l2), _mm_loadu_si128(p + 1));
    x3 = _mm_xor_si128(_mm_xor_si128(x3, l3), _mm_loadu_si128(p + 2));
    x4 = _mm_xor_si128(_mm_xor_si128(x4, l4), _mm_loadu_si128(p + 3));
    p += 4;
    length -= 64;
  }

  // Four lanes into one, then any remaining 16-byte blocks.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold128));
  x1 = Fold(x1, k, x2);
  x1 = Fold(x1, k, x3);
  x1 = Fold(x1, k, x4);
  while (length >= 16) {
    x1 = Fold(x1, k, _mm_loadu_si128(p));
    ++p;
    length -= 16;
  }

  // 128 bits to 64.
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  x2 = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, low32);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), x2);

  // Barrett reduction to 32 bits.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
  x2 = _mm_and_si128(x1, low32);
  x2 = _mm_clmulepi64_si128(x2, k, 0x10);
  x2 = _mm_and_si128(x2, low32);
  x2 = _mm_clmulepi64_si128(x2, k, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

}  // namespace qel::sysx
