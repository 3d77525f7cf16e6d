// The library's abstract digest object, used inside the library to hash whole streams, and its
// one implementation over the support library's CRC-32.
#pragma once

#include <qel/qel.h>

#include <cstdint>

#include "platform/sysx_hash.h"

namespace qel::crypto {

// Operations in table order. Not a binary interface (no id); objects live on the library
// heap and are destroyed with Destroy.
class DigestAlgorithm {
 public:
  // Starts a new digest.
  [[nodiscard]] virtual Result Initialize() = 0;
  // Starts over, as Initialize.
  virtual void Reset() = 0;
  // The algorithm's name, zero-terminated UTF-16.
  virtual const char16_t* GetName() const = 0;
  // The digest size in bytes.
  virtual uint32_t GetDigestSize() const = 0;
  // Destroys the object and frees its memory.
  virtual void Destroy() = 0;
  // Takes in `length` bytes.
  virtual void Add(const void* data, uint32_t length) = 0;
  // Writes the digest; QEL_E_BUFFER_TOO_SMALL when `size` is below GetDigestSize().
  [[nodiscard]] virtual Result GetDigest(uint8_t* destination, uint32_t size) = 0;

 protected:
  ~DigestAlgorithm() = default;
};

class Crc32Algorithm final : public DigestAlgorithm {
 public:
  // A new algorithm object on the library heap; null when memory runs out.
  static Crc32Algorithm* Create();

  Result Initialize() override;
  void Reset() override;
  const char16_t* GetName() const override;
  uint32_t GetDigestSize() const override;
  void Destroy() override;
  void Add(const void* data, uint32_t length) override;
  // The 32-bit CRC, most significant byte first.
  Result GetDigest(uint8_t* destination, uint32_t size) override;

 private:
  Crc32Algorithm() = default;
  ~Crc32Algorithm() = default;

  QelMiniHashCrc32 crc_;
};

}  // namespace qel::crypto
