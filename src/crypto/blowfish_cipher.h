// BlowfishCipher (interface 10): a Blowfish key fixed to one direction, processing whole
// buffers into an output-string record.
#pragma once

#include <qel/qel.h>

#include "crypto/blowfish.h"
#include "module/object_model.h"

namespace qel::crypto {

class BlowfishCipherInterface : public DestroyableInterface {
 public:
  static constexpr uint32_t kId = QEL_IID_BLOWFISH_CIPHER;
  static constexpr uint32_t kMaxVersion = QEL_BLOWFISH_CIPHER_MAX_VERSION;
  virtual Result Process(QelMutableStringRefBase2* out, const uint8_t* data, uint32_t length) = 0;
  virtual Result ProcessFinal(QelMutableStringRefBase2* out, const uint8_t* data,
                              uint32_t length) = 0;
  virtual uint8_t IsBlockCipher() = 0;
  virtual uint32_t GetBlockSize() = 0;

 protected:
  ~BlowfishCipherInterface() = default;
};

enum class CipherDirection { kEncrypt, kDecrypt };

class BlowfishCipher final : public Implements<BlowfishCipherInterface> {
 public:
  explicit BlowfishCipher(CipherDirection direction) : direction_(direction) {}
  ~BlowfishCipher() { key_.Clear(); }

  // Runs the key schedule (the length is checked by the creator).
  Result SetKey(const uint8_t* key, uint32_t length);

  void Destroy(const ObjectAllocator* allocator) override;
  // Length a multiple of 8, else QEL_E_INVALID_ARGUMENT; the record's Resize code unchanged.
  Result Process(QelMutableStringRefBase2* out, const uint8_t* data, uint32_t length) override;
  // Length 0..7, else QEL_E_INVALID_ARGUMENT; 0 leaves the record alone.
  Result ProcessFinal(QelMutableStringRefBase2* out, const uint8_t* data,
                      uint32_t length) override;
  uint8_t IsBlockCipher() override { return 1; }
  uint32_t GetBlockSize() override { return BlowfishKey::kBlockSize; }

 private:
  void Run(const uint8_t* in, uint8_t* out, size_t blocks) const;

  CipherDirection direction_;
  BlowfishKey key_;
};

// Root slots 5 and 6: checks the receiver (version above 1: QEL_E_NOT_SUPPORTED), the key
// (length outside 4..56: QEL_E_NOT_SUPPORTED; null with a length: QEL_E_INVALID_ARGUMENT),
// then creates the cipher through the receiver's allocator and delivers it.
[[nodiscard]] Result CreateBlowfishCipher(const ObjectReceiver* receiver, const uint8_t* key,
                                          uint32_t keyLength, CipherDirection direction);

}  // namespace qel::crypto
