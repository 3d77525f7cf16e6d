// CPUID reading for the run-time choice of block functions.
#include "crypto/cpu_features.h"

#include <cpuid.h>

namespace qel::crypto {

namespace {

bool DetectShaExtensions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid(1, a, b, c, d);
  const bool ssse3 = (c & bit_SSSE3) != 0;
  const bool sse41 = (c & bit_SSE4_1) != 0;
  __cpuid_count(7, 0, a, b, c, d);
  const bool sha = (b & bit_SHA) != 0;
  return ssse3 && sse41 && sha;
}

}  // namespace

bool HasShaExtensions() {
  static const bool has = DetectShaExtensions();
  return has;
}

}  // namespace qel::crypto
