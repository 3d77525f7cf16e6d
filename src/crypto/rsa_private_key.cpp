// RsaPrivateKey: PKCS #1 v1.5 signatures over SHA-1, SHA-256 and SHA-512, and decryption.
#include "crypto/rsa_private_key.h"

#include <openssl/crypto.h>

#include "crypto/digest.h"
#include "crypto/digest_info.h"

namespace qel::crypto {

// Hands the object to DestroyObject together with the allocator passed by the caller.
void RsaPrivateKey::Destroy(const ObjectAllocator* allocator) { DestroyObject(this, allocator); }

// The trailing reserved argument is not named and never read. RsaKey::Decrypt needs `length` to
// equal GetSize(), and it resizes `out` to GetSize() - 11 before shrinking it to the recovered
// message.
Result RsaPrivateKey::PrivateDecrypt(QelMutableStringRefBase2* out, const uint8_t* data,
                                     uint32_t length, uint32_t) {
  return key_.Decrypt(RsaKey::Operation::kPrivateDecrypt, out, data, length);
}

// For a 2048-bit key, Size() is 256, so `data` may be at most 256 - 11 = 245 bytes and `out` ends
// up exactly 256 bytes long.
Result RsaPrivateKey::PrivateEncrypt(QelMutableStringRefBase2* out, const uint8_t* data,
                                     uint32_t length, uint32_t) {
  return key_.Encrypt(RsaKey::Operation::kPrivateEncrypt, out, data, length);
}

Result RsaPrivateKey::Sign(QelMutableStringRefBase2* out, const uint8_t* data, uint32_t length,
                           uint32_t type) {
  // The type is checked here, so ComputeDigest only ever sees a type below kDigestTypeCount.
  if (type >= kDigestTypeCount) return QEL_FAIL(QEL_E_BAD_OPTION);
  // Sized for the largest digest; ComputeDigest reports the actual length, for example 32 for
  // SHA-256.
  uint8_t digest[kMaxDigestSize];
  uint32_t digestLength = 0;
  QEL_TRY(ComputeDigest(type, data, length, digest, &digestLength));
  return SignDigest(out, digest, digestLength, type);
}

Result RsaPrivateKey::SignDigest(QelMutableStringRefBase2* out, const uint8_t* digest,
                                 uint32_t length, uint32_t type) {
  uint8_t info[kMaxDigestInfoSize];
  uint32_t infoLength = 0;
  QEL_TRY(BuildDigestInfo(type, digest, length, info, &infoLength));
  // What gets padded and exponentiated with the private exponent is the DigestInfo (algorithm
  // identifier plus digest), not the bare digest.
  Result r = PrivateEncrypt(out, info, infoLength, 0);
  // The result is held in `r` so the DigestInfo bytes are wiped on success and on failure alike.
  OPENSSL_cleanse(info, sizeof info);
  return r;
}

Result CreateRsaPrivateKey(const ObjectReceiver* receiver, const uint8_t* privateExponent,
                           uint32_t privateLength, const uint8_t* modulus,
                           uint32_t modulusLength) {
  // Receiver checks come first, so a bad receiver is refused before any key material is handed to
  // OpenSSL.
  if (receiver == nullptr || receiver->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (receiver->version > RsaPrivateKeyInterface::kMaxVersion)
    return QEL_FAIL(QEL_E_NOT_SUPPORTED);
  // The key is built on the stack, so a failed BuildPrivate returns before any object is created.
  RsaKey key;
  QEL_TRY(key.BuildPrivate(privateExponent, privateLength, modulus, modulusLength));
  return CreateAndDeliver<RsaPrivateKey, RsaPrivateKeyInterface>(
      receiver, RsaPrivateKeyInterface::kMaxVersion, QEL_E_NOT_SUPPORTED,
      Placement::kReceiverAllocator, [&](RsaPrivateKey& object) {
        // The new object takes over the key built above through RsaKey::TakeFrom.
        object.Adopt(key);
        return QEL_OK;
      });
}

}  // namespace qel::crypto
