// The library's own SHA-256: the state of one digest in progress.
#pragma once

#include <qel/qel.h>

#include <cstdint>

#include "crypto/sha256_block.h"

namespace qel::crypto {

class Sha256Context {
 public:
  static constexpr uint32_t kDigestSize = 32;
  static constexpr uint32_t kBlockSize = 64;

  // A started context using the fastest block function of this processor.
  Sha256Context();
  // A started context using the given block function (tests pin one to check each).
  explicit Sha256Context(Sha256BlockFn blockFunction);
  ~Sha256Context();
  Sha256Context(const Sha256Context&) = delete;
  Sha256Context& operator=(const Sha256Context&) = delete;

  // Starts a new digest.
  void Initialize();
  // Takes in `length` bytes. QEL_E_MALFORMED, taking nothing, when the total taken in would
  // reach 2^32 bytes (the count is 32 bits); QEL_E_INVALID_ARGUMENT after Final.
  [[nodiscard]] Result Update(const void* data, uint32_t length);
  // Pads, and writes the 32-byte digest; the context is finished until Initialize.
  // QEL_E_INVALID_ARGUMENT when it is already finished.
  [[nodiscard]] Result Final(uint8_t digest[kDigestSize]);

 private:
  uint32_t chaining_[8];
  uint8_t buffer_[kBlockSize];
  uint32_t count_;  // bytes taken in
  bool finished_;
  Sha256BlockFn block_;
};

// SHA-256 of one buffer.
[[nodiscard]] Result Sha256(const void* data, uint32_t length, uint8_t digest[32]);

}  // namespace qel::crypto
