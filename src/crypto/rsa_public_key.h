// RsaPublicKey (interface 11): encryption and signature verification with a public key.
#pragma once

#include <qel/qel.h>

#include "crypto/rsa_key.h"
#include "module/object_model.h"

namespace qel::crypto {

class RsaPublicKeyInterface : public DestroyableInterface {
 public:
  static constexpr uint32_t kId = QEL_IID_RSA_PUBLIC_KEY;
  static constexpr uint32_t kMaxVersion = QEL_RSA_PUBLIC_KEY_MAX_VERSION;
  virtual uint32_t GetSize() = 0;
  virtual Result Encrypt(QelMutableStringRefBase2* out, const uint8_t* data, uint32_t length,
                         uint32_t reserved) = 0;
  virtual Result Verify(const uint8_t* signature, uint32_t signatureLength, const uint8_t* data,
                        uint32_t dataLength) = 0;
  virtual Result VerifyDigest(const uint8_t* signature, uint32_t signatureLength,
                              const uint8_t* digest, uint32_t digestLength, uint32_t type) = 0;
  virtual Result RecoverDigest(QelMutableStringRefBase2* digest, uint32_t* type,
                               const uint8_t* signature, uint32_t signatureLength) = 0;
  virtual Result PublicDecrypt(QelMutableStringRefBase2* out, const uint8_t* data,
                               uint32_t length, uint32_t reserved) = 0;

 protected:
  ~RsaPublicKeyInterface() = default;
};

class RsaPublicKey final : public Implements<RsaPublicKeyInterface> {
 public:
  void Adopt(RsaKey& key) { key_.TakeFrom(key); }

  void Destroy(const ObjectAllocator* allocator) override;
  uint32_t GetSize() override { return key_.Size(); }
  // Reserved non-zero: QEL_E_BAD_OPTION; otherwise RsaKey::Encrypt with the public exponent.
  Result Encrypt(QelMutableStringRefBase2* out, const uint8_t* data, uint32_t length,
                 uint32_t reserved) override;
  // 0 when the signature carries the digest of `data` (of the type it names),
  // QEL_W_SIGNATURE_MISMATCH when it carries another; RecoverDigest's failures otherwise.
  Result Verify(const uint8_t* signature, uint32_t signatureLength, const uint8_t* data,
                uint32_t dataLength) override;
  // 0 on equal digests; QEL_E_INVALID_ARGUMENT when the type or length differs from the
  // signature's; QEL_W_SIGNATURE_MISMATCH when the bytes differ.
  Result VerifyDigest(const uint8_t* signature, uint32_t signatureLength, const uint8_t* digest,
                      uint32_t digestLength, uint32_t type) override;
  // Decrypts with the public exponent and parses the block as exactly one DigestInfo.
  Result RecoverDigest(QelMutableStringRefBase2* digest, uint32_t* type, const uint8_t* signature,
                       uint32_t signatureLength) override;
  Result PublicDecrypt(QelMutableStringRefBase2* out, const uint8_t* data, uint32_t length,
                       uint32_t reserved) override;

 private:
  // The digest the signature carries, copied into `digest` (kMaxDigestSize bytes).
  Result Recover(const uint8_t* signature, uint32_t signatureLength, uint32_t* type,
                 uint8_t* digest, uint32_t* digestLength) const;

  RsaKey key_;
};

// Root slots 7 and 8: receiver check (version above 1: QEL_E_NOT_SUPPORTED), key building
// (RsaKey::BuildPublic), then the object through the receiver's allocator.
[[nodiscard]] Result CreateRsaPublicKeyFromBytes(const ObjectReceiver* receiver,
                                                 const uint8_t* exponent, uint32_t exponentLength,
                                                 const uint8_t* modulus, uint32_t modulusLength);
[[nodiscard]] Result CreateRsaPublicKey(const ObjectReceiver* receiver, uint32_t exponent,
                                        const uint8_t* modulus, uint32_t modulusLength);

}  // namespace qel::crypto
