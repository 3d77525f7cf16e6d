// RsaPrivateKey (interface 12): signing and decryption with the private exponent alone.
#pragma once

#include <qel/qel.h>

#include "crypto/rsa_key.h"
#include "module/object_model.h"

namespace qel::crypto {

class RsaPrivateKeyInterface : public DestroyableInterface {
 public:
  static constexpr uint32_t kId = QEL_IID_RSA_PRIVATE_KEY;
  static constexpr uint32_t kMaxVersion = QEL_RSA_PRIVATE_KEY_MAX_VERSION;
  virtual uint32_t GetSize() = 0;
  virtual Result PrivateDecrypt(QelMutableStringRefBase2* out, const uint8_t* data,
                                uint32_t length, uint32_t reserved) = 0;
  virtual Result Sign(QelMutableStringRefBase2* out, const uint8_t* data, uint32_t length,
                      uint32_t type) = 0;
  virtual Result SignDigest(QelMutableStringRefBase2* out, const uint8_t* digest,
                            uint32_t length, uint32_t type) = 0;
  virtual Result PrivateEncrypt(QelMutableStringRefBase2* out, const uint8_t* data,
                                uint32_t length, uint32_t reserved) = 0;

 protected:
  ~RsaPrivateKeyInterface() = default;
};

class RsaPrivateKey final : public Implements<RsaPrivateKeyInterface> {
 public:
  void Adopt(RsaKey& key) { key_.TakeFrom(key); }

  void Destroy(const ObjectAllocator* allocator) override;
  uint32_t GetSize() override { return key_.Size(); }
  Result PrivateDecrypt(QelMutableStringRefBase2* out, const uint8_t* data, uint32_t length,
                        uint32_t reserved) override;
  // Unknown type: QEL_E_BAD_OPTION; otherwise the digest of `data`, then SignDigest.
  Result Sign(QelMutableStringRefBase2* out, const uint8_t* data, uint32_t length,
              uint32_t type) override;
  // Unknown type: QEL_E_BAD_OPTION; wrong digest length: QEL_E_INVALID_ARGUMENT; otherwise
  // PrivateEncrypt of the DigestInfo.
  Result SignDigest(QelMutableStringRefBase2* out, const uint8_t* digest, uint32_t length,
                    uint32_t type) override;
  Result PrivateEncrypt(QelMutableStringRefBase2* out, const uint8_t* data, uint32_t length,
                        uint32_t reserved) override;

 private:
  RsaKey key_;
};

// Root slot 9: receiver check, RsaKey::BuildPrivate, then the object through the receiver's
// allocator.
[[nodiscard]] Result CreateRsaPrivateKey(const ObjectReceiver* receiver,
                                         const uint8_t* privateExponent, uint32_t privateLength,
                                         const uint8_t* modulus, uint32_t modulusLength);

}  // namespace qel::crypto
