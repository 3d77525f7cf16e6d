// The Blowfish block cipher: key schedule and ECB over whole buffers. Blocks are read as two
// little-endian 32-bit halves (bytes 0-3 the left half), which is how this library's ciphertext
// has always been laid out; the common big-endian layout is the same cipher with each half
// byte-reversed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel::crypto {

class BlowfishKey {
 public:
  static constexpr uint32_t kMinKeyLength = 4;
  static constexpr uint32_t kMaxKeyLength = 56;
  static constexpr uint32_t kBlockSize = 8;

  // Runs the key schedule; `length` must be within kMinKeyLength..kMaxKeyLength (callers check).
  void Schedule(const uint8_t* key, uint32_t length);
  // Wipes the derived tables.
  void Clear();

  // Encrypt or decrypt `blocks` 8-byte blocks from `in` to `out`; in == out is allowed.
  void EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const;
  void DecryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const;

  // One block as two halves, for the key schedule and tests.
  void EncryptHalves(uint32_t& left, uint32_t& right) const;

 private:
  uint32_t p_[18];
  uint32_t s_[4][256];
};

}  // namespace qel::crypto
