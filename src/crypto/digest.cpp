// One-shot digests: SHA-256 is the library's own, SHA-1 and SHA-512 come from the support
// library's contexts, each fed the whole input in one Add.
#include "crypto/digest.h"

#include "crypto/sha256.h"
#include "module/result.h"
#include "platform/sysx_hash.h"

namespace qel::crypto {

uint32_t DigestSize(uint32_t type) {
  switch (static_cast<DigestType>(type)) {
    case DigestType::kSha1: return QelMiniHashSha1::kDigestSize;
    case DigestType::kSha256: return Sha256Context::kDigestSize;
    case DigestType::kSha512: return QelMiniHashSha512::kDigestSize;
  }
  return 0;
}

Result ComputeDigest(uint32_t type, const uint8_t* data, uint32_t length, uint8_t* digest,
                     uint32_t* size) {
  if (length != 0 && data == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  switch (static_cast<DigestType>(type)) {
    case DigestType::kSha1: {
      QelMiniHashSha1 context;
      context.Add(data, length);
      context.Get(digest);
      *size = QelMiniHashSha1::kDigestSize;
      return QEL_OK;
    }
    case DigestType::kSha256:
      QEL_TRY(Sha256(data, length, digest));
      *size = Sha256Context::kDigestSize;
      return QEL_OK;
    case DigestType::kSha512: {
      QelMiniHashSha512 context;
      context.Add(data, length);
      context.Get(digest);
      *size = QelMiniHashSha512::kDigestSize;
      return QEL_OK;
    }
  }
  return QEL_FAIL(QEL_E_BAD_OPTION);
}

}  // namespace qel::crypto
