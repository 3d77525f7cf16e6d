// SHA-256 message handling: buffering to whole blocks and the final padding. The compression
// itself is a block function chosen per processor (sha256_block*.cpp).
#include "crypto/sha256.h"

#include <cstring>

#include "module/result.h"

namespace qel::crypto {

namespace {
// The starting chaining words; Initialize copies them into `chaining_` for every new digest.
constexpr uint32_t kInitialChaining[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
}  // namespace

Sha256Context::Sha256Context() : Sha256Context(BestSha256BlockFunction()) {}

// Initialize runs in the constructor, so a new context is ready for Update without a separate
// call.
Sha256Context::Sha256Context(Sha256BlockFn blockFunction) : block_(blockFunction) {
  Initialize();
}

Sha256Context::~Sha256Context() {
  // The buffer may hold message bytes the caller considers secret.
  std::memset(buffer_, 0, sizeof buffer_);
}

// `buffer_` is not cleared here: with `count_` at 0, no buffered byte is read before it is
// overwritten.
void Sha256Context::Initialize() {
  std::memcpy(chaining_, kInitialChaining, sizeof chaining_);
  count_ = 0;
  finished_ = false;
}

Result Sha256Context::Update(const void* data, uint32_t length) {
  if (finished_) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  // Written as a subtraction so the test itself cannot wrap. With `count_` = UINT32_MAX - 10, a
  // length of 11 is refused and nothing is taken in.
  if (length > UINT32_MAX - count_) return QEL_FAIL(QEL_E_MALFORMED);
  if (length == 0) return QEL_OK;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Bytes already waiting in `buffer_`; for example, `count_` = 70 leaves 6.
  uint32_t used = count_ % kBlockSize;
  count_ += length;
  if (used != 0) {
    // Fills the partial block as far as possible. With `used` = 6 and `length` = 100, `take` is
    // 58, the block is compressed, and 42 bytes go on.
    uint32_t take = kBlockSize - used < length ? kBlockSize - used : length;
    std::memcpy(buffer_ + used, p, take);
    p += take;
    length -= take;
    // The partial block is still not full, and all input has been buffered.
    if (used + take < kBlockSize) return QEL_OK;
    block_(chaining_, buffer_, 1);
  }
  // Whole blocks are compressed straight from the caller's memory without copying. A length of 200
  // gives 3 blocks (192 bytes) and leaves 8.
  if (length >= kBlockSize) {
    block_(chaining_, p, length / kBlockSize);
    p += length - length % kBlockSize;
    length %= kBlockSize;
  }
  // The tail always lands at the start of `buffer_`, because by now the buffer is either empty or
  // was just compressed.
  if (length != 0) std::memcpy(buffer_, p, length);
  return QEL_OK;
}

Result Sha256Context::Final(uint8_t digest[kDigestSize]) {
  if (finished_) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  uint32_t used = count_ % kBlockSize;
  // `used` is at most 63 here, so the 0x80 marker always fits.
  buffer_[used++] = 0x80;
  // The last 8 bytes of the final block hold the length. With `count_` = 56 the marker goes at 56,
  // `used` becomes 57 > 56, and an extra block is compressed. With 55, `used` becomes 56 and
  // everything fits in one block.
  if (used > kBlockSize - 8) {
    std::memset(buffer_ + used, 0, kBlockSize - used);
    block_(chaining_, buffer_, 1);
    used = 0;
  }
  std::memset(buffer_ + used, 0, kBlockSize - 8 - used);
  // The length in bits is 64 bits wide: a 32-bit byte count times 8 needs 35.
  const uint64_t bits = static_cast<uint64_t>(count_) * 8;
  // The bit count goes in big-endian order: byte 63 gets the lowest 8 bits.
  for (int i = 0; i < 8; ++i) buffer_[kBlockSize - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  block_(chaining_, buffer_, 1);
  // Each chaining word is emitted most significant byte first, which gives the 32-byte digest.
  for (int i = 0; i < 8; ++i) {
    digest[4 * i] = static_cast<uint8_t>(chaining_[i] >> 24);
    digest[4 * i + 1] = static_cast<uint8_t>(chaining_[i] >> 16);
    digest[4 * i + 2] = static_cast<uint8_t>(chaining_[i] >> 8);
    digest[4 * i + 3] = static_cast<uint8_t>(chaining_[i]);
  }
  // Later calls to Update or Final fail until Initialize is called.
  finished_ = true;
  return QEL_OK;
}

Result Sha256(const void* data, uint32_t length, uint8_t digest[32]) {
  Sha256Context context;
  // On a fresh context Update cannot fail: `finished_` is false and `count_` is 0, so no length
  // reaches the overflow test.
  QEL_TRY(context.Update(data, length));
  return context.Final(digest);
}

}  // namespace qel::crypto
