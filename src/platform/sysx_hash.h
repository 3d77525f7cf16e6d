// The support library's digest contexts as the library calls them. Each context is started by
// its constructor; none has a failure path. Digests are written most significant byte first.
#pragma once

#include <stdint.h>

#include "platform/sysx.h"

// CRC-32 (the ZIP/zlib polynomial, reflected, with pre- and post-inversion).
class QEL_SYSX_API QelMiniHashCrc32 {
 public:
  QelMiniHashCrc32();
  // Starts over from the CRC of no data (0).
  void Initialize();
  // Sets the running value, as if `value` were the CRC of the data seen so far.
  void Reset(uint32_t value);
  // Takes in `length` bytes.
  void Add(const void* data, uint32_t length);
  // The CRC of everything taken in.
  uint32_t Get() const;

 private:
  uint32_t value_;
};

// The common shape of the byte-digest contexts: Add any number of times, then Get.
// Get finishes the digest; after it, Initialize must be called before the next Add.
#define QEL_SYSX_DIGEST_CONTEXT(Name, kSize, kStateBytes)          \
  class QEL_SYSX_API Name {                                        \
   public:                                                         \
    static constexpr uint32_t kDigestSize = kSize;                 \
    Name();                                                        \
    ~Name();                                                       \
    Name(const Name&) = delete;                                    \
    Name& operator=(const Name&) = delete;                         \
    void Initialize();                                             \
    void Add(const void* data, uint32_t length);                   \
    /* Writes kDigestSize bytes. */                                \
    void Get(uint8_t* digest);                                     \
                                                                   \
   private:                                                        \
    alignas(8) unsigned char state_[kStateBytes];                  \
  };

QEL_SYSX_DIGEST_CONTEXT(QelMiniHashMd5, 16, 96)
QEL_SYSX_DIGEST_CONTEXT(QelMiniHashSha1, 20, 96)
QEL_SYSX_DIGEST_CONTEXT(QelMiniHashSha512, 64, 216)

#undef QEL_SYSX_DIGEST_CONTEXT
