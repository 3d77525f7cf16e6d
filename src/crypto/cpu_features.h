// Processor features the digest code chooses its block functions by, read once with CPUID.
#pragma once

namespace qel::crypto {

// True when the processor has the SHA extensions together with SSE4.1 and SSSE3, which the
// accelerated SHA-256 block function needs.
bool HasShaExtensions();

}  // namespace qel::crypto
