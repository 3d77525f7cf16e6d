// DigestInfo prefixes (DER: SEQUENCE { SEQUENCE { OID, NULL }, OCTET STRING }) and their parse.
#include "crypto/digest_info.h"

#include <cstring>

#include "crypto/digest.h"
#include "module/result.h"

namespace qel::crypto {

namespace {

// bytes holds at most 19 prefix bytes, and only the first length of them are used (15 for SHA-1,
// 19 otherwise); digestLength is the size of the digest that must follow.
struct Prefix {
  uint32_t type;
  uint8_t bytes[19];
  uint32_t length;
  uint32_t digestLength;
};

// BuildDigestInfo indexes this table by type number, so each entry's position must equal its type:
// 0, 1, 2.
constexpr Prefix kPrefixes[] = {
    {0, {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14},
     15, 20},
    {1, {0x30, 0x31, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01,
         0x05, 0x00, 0x04, 0x20},
     19, 32},
    {2, {0x30, 0x51, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03,
         0x05, 0x00, 0x04, 0x40},
     19, 64},
};

}  // namespace

Result BuildDigestInfo(uint32_t type, const uint8_t* digest, uint32_t length, uint8_t* out,
                       uint32_t* outLength) {
  if (type >= kDigestTypeCount) return QEL_FAIL(QEL_E_BAD_OPTION);
  const Prefix& prefix = kPrefixes[type];
  if (length != prefix.digestLength || digest == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  // out must hold the prefix plus the digest, which is at most kMaxDigestInfoSize bytes.
  std::memcpy(out, prefix.bytes, prefix.length);
  std::memcpy(out + prefix.length, digest, length);
  *outLength = prefix.length + length;
  return QEL_OK;
}

Result ParseDigestInfo(const uint8_t* block, uint32_t length, uint32_t* type,
                       const uint8_t** digest, uint32_t* digestLength) {
  for (const Prefix& prefix : kPrefixes) {
    // A prefix is compared only over its own length; a block shorter than the prefix skips to the
    // next entry.
    if (length < prefix.length || std::memcmp(block, prefix.bytes, prefix.length) != 0) continue;
    // Once a prefix matches, the search ends. For SHA-256 only a block of 19 + 32 = 51 bytes
    // passes.
    if (length != prefix.length + prefix.digestLength) return QEL_FAIL(QEL_E_MALFORMED);
    *type = prefix.type;
    *digest = block + prefix.length;
    *digestLength = prefix.digestLength;
    return QEL_OK;
  }
  return QEL_FAIL(QEL_E_BAD_OPTION);
}

}  // namespace qel::crypto
