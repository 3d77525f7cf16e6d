// One OpenSSL RSA key and the raw PKCS #1 v1.5 operations both key objects share, writing
// into output-string records. Key building refuses keys that are unsafe to use: a public
// exponent below 3 or even (e = 1 lets anyone sign), and a modulus below 512 bits (too small
// for the 11 bytes of padding, and trivially factored).
#pragma once

#include <qel/qel.h>

#include <cstdint>

typedef struct rsa_st RSA;
typedef struct bignum_st BIGNUM;

namespace qel::crypto {

class RsaKey {
 public:
  static constexpr uint32_t kMinModulusBits = 512;
  static constexpr uint32_t kPaddingSize = 11;

  RsaKey() = default;
  ~RsaKey();
  RsaKey(const RsaKey&) = delete;
  RsaKey& operator=(const RsaKey&) = delete;
  void TakeFrom(RsaKey& other);

  // Public key from big-endian exponent and modulus bytes. QEL_E_INVALID_ARGUMENT for an
  // empty or missing component, an exponent below 3 or even, a modulus below 512 bits;
  // QEL_E_OUT_OF_MEMORY when OpenSSL cannot allocate.
  [[nodiscard]] Result BuildPublic(const uint8_t* exponent, uint32_t exponentLength,
                                   const uint8_t* modulus, uint32_t modulusLength);
  // Public key with a 32-bit exponent; the same checks.
  [[nodiscard]] Result BuildPublic(uint32_t exponent, const uint8_t* modulus,
                                   uint32_t modulusLength);
  // Private key from the private exponent and modulus; public exponent 0, blinding off.
  // QEL_E_INVALID_ARGUMENT for an empty or missing component or a modulus below 512 bits.
  [[nodiscard]] Result BuildPrivate(const uint8_t* privateExponent, uint32_t privateLength,
                                    const uint8_t* modulus, uint32_t modulusLength);

  bool Held() const { return rsa_ != nullptr; }
  // RSA_size: the modulus in bytes (0 without a key).
  uint32_t Size() const;

  enum class Operation { kPublicEncrypt, kPublicDecrypt, kPrivateEncrypt, kPrivateDecrypt };

  // Pads and exponentiates: `length` above Size() - 11 is QEL_E_INVALID_ARGUMENT; `out` is
  // resized to Size(); an OpenSSL failure or a result of another size is QEL_E_CRYPTO_SIZE.
  [[nodiscard]] Result Encrypt(Operation operation, QelMutableStringRefBase2* out,
                               const uint8_t* data, uint32_t length) const;
  // Exponentiates and unpads: `length` must equal Size() (else QEL_E_INVALID_ARGUMENT); `out`
  // is resized to Size() - 11, then to the message length; OpenSSL failure QEL_E_CRYPTO_SIZE.
  [[nodiscard]] Result Decrypt(Operation operation, QelMutableStringRefBase2* out,
                               const uint8_t* data, uint32_t length) const;
  // Public-exponent decryption into a caller buffer of Size() bytes; the message length.
  [[nodiscard]] Result PublicDecryptRaw(const uint8_t* data, uint32_t length, uint8_t* block,
                                        uint32_t* blockLength) const;

 private:
  [[nodiscard]] Result Adopt(BIGNUM* n, BIGNUM* e, BIGNUM* d,
                             bool privateKey);
  RSA* rsa_ = nullptr;
};

}  // namespace qel::crypto
