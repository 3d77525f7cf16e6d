// RsaKey over OpenSSL's RSA_* calls, always with PKCS #1 v1.5 padding.
#include "crypto/rsa_key.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rsa.h>

#include <cstring>

#include "module/heap.h"
#include "module/result.h"
#include "util/output_string.h"

namespace qel::crypto {

namespace {

// A scratch buffer on the library heap, wiped before it is freed (it may hold a decrypted
// message or a copy of one).
class Scratch {
 public:
  explicit Scratch(uint32_t size) : size_(size), data_(static_cast<uint8_t*>(HeapAllocate(size))) {}
  ~Scratch() {
    if (data_ != nullptr) {
      OPENSSL_cleanse(data_, size_);
      HeapFree(data_);
    }
  }
  uint8_t* Data() const { return data_; }

 private:
  uint32_t size_;
  uint8_t* data_;
};

using RsaFn = int (*)(int, const unsigned char*, unsigned char*, RSA*, int);

RsaFn FunctionOf(RsaKey::Operation operation) {
  switch (operation) {
    case RsaKey::Operation::kPublicEncrypt: return &RSA_public_encrypt;
    case RsaKey::Operation::kPublicDecrypt: return &RSA_public_decrypt;
    case RsaKey::Operation::kPrivateEncrypt: return &RSA_private_encrypt;
    case RsaKey::Operation::kPrivateDecrypt: return &RSA_private_decrypt;
  }
  return nullptr;
}

// A failed OpenSSL call leaves entries on the thread's OpenSSL error queue, which the host
// may share; the library reports through its own codes, so it takes its entries away again.
Result CryptoFailure() {
  ERR_clear_error();
  return QEL_FAIL(QEL_E_CRYPTO_SIZE);
}

BIGNUM* FromBytes(const uint8_t* bytes, uint32_t length) {
  return BN_bin2bn(bytes, static_cast<int>(length), nullptr);
}

}  // namespace

RsaKey::~RsaKey() {
  if (rsa_ != nullptr) RSA_free(rsa_);
}

void RsaKey::TakeFrom(RsaKey& other) {
  if (rsa_ != nullptr) RSA_free(rsa_);
  rsa_ = other.rsa_;
  other.rsa_ = nullptr;
}

uint32_t RsaKey::Size() const { return rsa_ == nullptr ? 0 : static_cast<uint32_t>(RSA_size(rsa_)); }

Result RsaKey::Adopt(BIGNUM* n, BIGNUM* e, BIGNUM* d, bool privateKey) {
  if (rsa_ != nullptr) {
    RSA_free(rsa_);
    rsa_ = nullptr;
  }
  Result r = QEL_OK;
  if (n == nullptr || e == nullptr || (privateKey && d == nullptr)) {
    r = QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  } else if (static_cast<uint32_t>(BN_num_bits(n)) < kMinModulusBits) {
    r = QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  } else if (!privateKey && (BN_cmp(e, BN_value_one()) <= 0 || !BN_is_odd(e))) {
    // e = 1 makes every block its own signature; even exponents are not RSA at all.
    r = QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  }
  RSA* rsa = nullptr;
  if (r >= 0) {
    rsa = RSA_new();
    if (rsa == nullptr) r = QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  }
  if (r >= 0) {
    // The private key carries no public exponent, so blinding cannot work and is switched
    // off before anything uses the key.
    if (privateKey) RSA_blinding_off(rsa);
    if (RSA_set0_key(rsa, n, e, d) != 1) r = QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  }
  if (r < 0) {
    if (rsa != nullptr) RSA_free(rsa);
    BN_free(n);
    BN_free(e);
    BN_clear_free(d);
    return r;
  }
  rsa_ = rsa;
  return QEL_OK;
}

Result RsaKey::BuildPublic(const uint8_t* exponent, uint32_t exponentLength,
                           const uint8_t* modulus, uint32_t modulusLength) {
  if (exponentLength == 0 || modulusLength == 0 || exponent == nullptr || modulus == nullptr)
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return Adopt(FromBytes(modulus, modulusLength), FromBytes(exponent, exponentLength), nullptr,
               false);
}

Result RsaKey::BuildPublic(uint32_t exponent, const uint8_t* modulus, uint32_t modulusLength) {
  if (modulusLength == 0 || modulus == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  BIGNUM* e = BN_new();
  if (e != nullptr && BN_set_word(e, exponent) != 1) {
    BN_free(e);
    e = nullptr;
  }
  return Adopt(FromBytes(modulus, modulusLength), e, nullptr, false);
}

Result RsaKey::BuildPrivate(const uint8_t* privateExponent, uint32_t privateLength,
                            const uint8_t* modulus, uint32_t modulusLength) {
  if (privateLength == 0 || modulusLength == 0 || privateExponent == nullptr || modulus == nullptr)
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  BIGNUM* e = BN_new();
  if (e != nullptr && BN_set_word(e, 0) != 1) {
    BN_free(e);
    e = nullptr;
  }
  return Adopt(FromBytes(modulus, modulusLength), e, FromBytes(privateExponent, privateLength),
               true);
}

Result RsaKey::Encrypt(Operation operation, QelMutableStringRefBase2* out, const uint8_t* data,
                       uint32_t length) const {
  if (rsa_ == nullptr) return QEL_FAIL(QEL_E_NO_UNDERLYING_OBJECT);
  const uint32_t size = Size();
  if (length > size - kPaddingSize) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (out == nullptr || (data == nullptr && length != 0)) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  OutputBytes output(out);
  // The input may live in the record, which the resize may move or shorten.
  Scratch aside(length == 0 ? 1 : length);
  if (length != 0 && output.Aliases(data, length)) {
    if (aside.Data() == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    std::memcpy(aside.Data(), data, length);
    data = aside.Data();
  }
  QEL_TRY(output.Resize(size));
  const int produced = FunctionOf(operation)(static_cast<int>(length), data, output.Data(),
                                             rsa_, RSA_PKCS1_PADDING);
  if (produced < 0 || static_cast<uint32_t>(produced) != size) return CryptoFailure();
  return QEL_OK;
}

Result RsaKey::Decrypt(Operation operation, QelMutableStringRefBase2* out, const uint8_t* data,
                       uint32_t length) const {
  if (rsa_ == nullptr) return QEL_FAIL(QEL_E_NO_UNDERLYING_OBJECT);
  const uint32_t size = Size();
  if (length != size || data == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (out == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  OutputBytes output(out);
  // OpenSSL writes the message into a buffer of the modulus size of our own, so neither an
  // input inside the record nor OpenSSL's idea of the output length can touch the record.
  Scratch block(size);
  Scratch input(size);
  if (block.Data() == nullptr || input.Data() == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  std::memcpy(input.Data(), data, size);
  QEL_TRY(output.Resize(size - kPaddingSize));
  const int produced = FunctionOf(operation)(static_cast<int>(size), input.Data(), block.Data(),
                                             rsa_, RSA_PKCS1_PADDING);
  if (produced < 0 || static_cast<uint32_t>(produced) > size - kPaddingSize)
    return CryptoFailure();
  if (produced != 0) std::memcpy(output.Data(), block.Data(), static_cast<size_t>(produced));
  return output.Resize(static_cast<uint32_t>(produced));
}

Result RsaKey::PublicDecryptRaw(const uint8_t* data, uint32_t length, uint8_t* block,
                                uint32_t* blockLength) const {
  if (rsa_ == nullptr) return QEL_FAIL(QEL_E_NO_UNDERLYING_OBJECT);
  if (length != Size() || data == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  const int produced =
      RSA_public_decrypt(static_cast<int>(length), data, block, rsa_, RSA_PKCS1_PADDING);
  if (produced < 0 || static_cast<uint32_t>(produced) > length - kPaddingSize)
    return CryptoFailure();
  *blockLength = static_cast<uint32_t>(produced);
  return QEL_OK;
}

}  // namespace qel::crypto
