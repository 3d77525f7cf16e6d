// The digests RSA signatures are made over: type numbers, sizes and one-shot computation.
#pragma once

#include <qel/qel.h>

#include <cstdint>

namespace qel::crypto {

enum class DigestType : uint32_t { kSha1 = 0, kSha256 = 1, kSha512 = 2 };
inline constexpr uint32_t kDigestTypeCount = 3;
inline constexpr uint32_t kMaxDigestSize = 64;

// Digest size in bytes of a known type (20, 32, 64); 0 for an unknown type number.
uint32_t DigestSize(uint32_t type);

// Hashes `length` bytes with digest `type` into `digest` (which holds kMaxDigestSize bytes)
// and stores the size. QEL_E_BAD_OPTION for an unknown type; SHA-256's size limit as in
// Sha256Context::Update.
[[nodiscard]] Result ComputeDigest(uint32_t type, const uint8_t* data, uint32_t length,
                                   uint8_t* digest, uint32_t* size);

}  // namespace qel::crypto
