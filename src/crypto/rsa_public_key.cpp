// RsaPublicKey: encryption, raw decryption and the strict verification of signatures.
#include "crypto/rsa_public_key.h"

#include <openssl/crypto.h>

#include <cstring>

#include "crypto/digest.h"
#include "crypto/digest_info.h"
#include "module/heap.h"
#include "util/output_string.h"

namespace qel::crypto {

void RsaPublicKey::Destroy(const ObjectAllocator* allocator) { DestroyObject(this, allocator); }

Result RsaPublicKey::Encrypt(QelMutableStringRefBase2* out, const uint8_t* data, uint32_t length,
                             uint32_t reserved) {
  // Only Encrypt rejects a non-zero reserved value; PublicDecrypt leaves its reserved argument
  // unread.
  if (reserved != 0) return QEL_FAIL(QEL_E_BAD_OPTION);
  return key_.Encrypt(RsaKey::Operation::kPublicEncrypt, out, data, length);
}

Result RsaPublicKey::PublicDecrypt(QelMutableStringRefBase2* out, const uint8_t* data,
                                   uint32_t length, uint32_t) {
  // This returns the unpadded message as it stands, with no DigestInfo parsing; `length` must
  // equal GetSize().
  return key_.Decrypt(RsaKey::Operation::kPublicDecrypt, out, data, length);
}

Result RsaPublicKey::Recover(const uint8_t* signature, uint32_t signatureLength, uint32_t* type,
                             uint8_t* digest, uint32_t* digestLength) const {
  // The signature must be exactly one modulus long, for example 256 bytes for a 2048-bit key; any
  // other length is refused before memory is allocated.
  const uint32_t size = key_.Size();
  if (signatureLength != size || signature == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  // PublicDecryptRaw writes into a caller buffer of Size() bytes, so the block is taken from the
  // heap at that size.
  auto* block = static_cast<uint8_t*>(HeapAllocate(size));
  if (block == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  uint32_t blockLength = 0;
  Result r = key_.PublicDecryptRaw(signature, signatureLength, block, &blockLength);
  // `found` points into `block`, so the digest has to be copied out before HeapFree below.
  const uint8_t* found = nullptr;
  // Each step runs only if the previous one succeeded, and every path after the allocation reaches
  // HeapFree.
  if (r >= 0) r = ParseDigestInfo(block, blockLength, type, &found, digestLength);
  if (r >= 0) std::memcpy(digest, found, *digestLength);
  HeapFree(block);
  return r;
}

Result RsaPublicKey::RecoverDigest(QelMutableStringRefBase2* digest, uint32_t* type,
                                   const uint8_t* signature, uint32_t signatureLength) {
  // Both outputs are checked before any RSA work is done.
  if (digest == nullptr || type == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  uint8_t found[kMaxDigestSize];
  uint32_t foundType = 0, foundLength = 0;
  // `*type` is written only after both the recovery and the assignment to `digest` succeed, so on
  // failure the caller's type stays untouched.
  QEL_TRY(Recover(signature, signatureLength, &foundType, found, &foundLength));
  QEL_TRY(OutputBytes(digest).Assign(found, foundLength));
  *type = foundType;
  return QEL_OK;
}

Result RsaPublicKey::Verify(const uint8_t* signature, uint32_t signatureLength,
                            const uint8_t* data, uint32_t dataLength) {
  uint8_t carried[kMaxDigestSize], computed[kMaxDigestSize];
  uint32_t type = 0, carriedLength = 0, computedLength = 0;
  // The digest type comes from the signature itself, and the data is then hashed with that same
  // type.
  QEL_TRY(Recover(signature, signatureLength, &type, carried, &carriedLength));
  QEL_TRY(ComputeDigest(type, data, dataLength, computed, &computedLength));
  // The lengths are compared first so CRYPTO_memcmp never reads past `computed`. CRYPTO_memcmp
  // takes the same time wherever the bytes differ.
  if (computedLength != carriedLength || CRYPTO_memcmp(computed, carried, carriedLength) != 0)
    return QEL_FAIL(QEL_W_SIGNATURE_MISMATCH);
  return QEL_OK;
}

Result RsaPublicKey::VerifyDigest(const uint8_t* signature, uint32_t signatureLength,
                                  const uint8_t* digest, uint32_t digestLength, uint32_t type) {
  uint8_t carried[kMaxDigestSize];
  uint32_t carriedType = 0, carriedLength = 0;
  QEL_TRY(Recover(signature, signatureLength, &carriedType, carried, &carriedLength));
  // `digest` is tested only after Recover, so a bad signature reports Recover's error even when
  // `digest` is null.
  if (carriedType != type || carriedLength != digestLength || digest == nullptr)
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (CRYPTO_memcmp(carried, digest, digestLength) != 0) return QEL_FAIL(QEL_W_SIGNATURE_MISMATCH);
  return QEL_OK;
}

namespace {

// Shared by both public factories; the `build` callable, which chooses the BuildPublic overload,
// is the only difference between them.
template <class Build>
Result CreatePublic(const ObjectReceiver* receiver, Build build) {
  if (receiver == nullptr || receiver->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (receiver->version > RsaPublicKeyInterface::kMaxVersion) return QEL_FAIL(QEL_E_NOT_SUPPORTED);
  RsaKey key;
  // When the key fails to build, the error returns here and no object is created.
  QEL_TRY(build(key));
  return CreateAndDeliver<RsaPublicKey, RsaPublicKeyInterface>(
      receiver, RsaPublicKeyInterface::kMaxVersion, QEL_E_NOT_SUPPORTED,
      Placement::kReceiverAllocator, [&](RsaPublicKey& object) {
        object.Adopt(key);
        return QEL_OK;
      });
}

}  // namespace

Result CreateRsaPublicKeyFromBytes(const ObjectReceiver* receiver, const uint8_t* exponent,
                                   uint32_t exponentLength, const uint8_t* modulus,
                                   uint32_t modulusLength) {
  return CreatePublic(receiver, [&](RsaKey& key) {
    return key.BuildPublic(exponent, exponentLength, modulus, modulusLength);
  });
}

Result CreateRsaPublicKey(const ObjectReceiver* receiver, uint32_t exponent,
                          const uint8_t* modulus, uint32_t modulusLength) {
  return CreatePublic(receiver,
                      [&](RsaKey& key) { return key.BuildPublic(exponent, modulus, modulusLength); });
}

}  // namespace qel::crypto
