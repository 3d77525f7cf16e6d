// The DER DigestInfo of PKCS #1 v1.5 signatures: the fixed prefix per digest type, and the
// strict parse of a recovered signature block.
#pragma once

#include <qel/qel.h>

#include <cstdint>

namespace qel::crypto {

// Longest DigestInfo: the SHA-512 prefix (19 bytes) and digest (64 bytes).
inline constexpr uint32_t kMaxDigestInfoSize = 83;

// Writes prefix + digest for `type` into `out` (kMaxDigestInfoSize bytes) and its length.
// QEL_E_BAD_OPTION for an unknown type; QEL_E_INVALID_ARGUMENT when `length` is not the
// type's digest size.
[[nodiscard]] Result BuildDigestInfo(uint32_t type, const uint8_t* digest, uint32_t length,
                                     uint8_t* out, uint32_t* outLength);

// Parses a recovered block. The whole block must be exactly one DigestInfo: a recognised
// prefix with a block of any other length is QEL_E_MALFORMED (nothing may follow the digest,
// which is what small-exponent forgeries rely on); an unrecognised or partly matching prefix
// is QEL_E_BAD_OPTION. On success `digest` points into `block`.
[[nodiscard]] Result ParseDigestInfo(const uint8_t* block, uint32_t length, uint32_t* type,
                                     const uint8_t** digest, uint32_t* digestLength);

}  // namespace qel::crypto
