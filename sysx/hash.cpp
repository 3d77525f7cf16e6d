// Digest contexts of the support library: CRC-32 from zlib, MD5, SHA-1 and SHA-512 from
// OpenSSL's libcrypto. The OpenSSL state lives inside the context object (no allocation), so
// the contexts have no failure path, as their callers expect.
#include "platform/sysx_hash.h"

#include <openssl/md5.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <cstring>

#include "crc32_fold.h"

namespace {
constexpr uint32_t kFoldThreshold = 256;
}  // namespace

QelMiniHashCrc32::QelMiniHashCrc32() : value_(0) {}
void QelMiniHashCrc32::Initialize() { value_ = 0; }
void QelMiniHashCrc32::Reset(uint32_t value) { value_ = value; }
void QelMiniHashCrc32::Add(const void* data, uint32_t length) {
  if (length == 0) return;
  const auto* bytes = static_cast<const Bytef*>(data);
  // Long runs fold 64 bytes per step with carry-less multiplication; the tail (and every
  // short input, where setting up the fold does not pay) goes through zlib's tables.
  if (length >= kFoldThreshold && qel::sysx::HasCarrylessMultiply()) {
    const uint32_t folded = length & ~15u;
    value_ = ~qel::sysx::Crc32FoldPclmul(~value_, bytes, folded);
    bytes += folded;
    length -= folded;
    if (length == 0) return;
  }
  value_ = static_cast<uint32_t>(crc32(value_, bytes, length));
}
uint32_t QelMiniHashCrc32::Get() const { return value_; }

// kStateBytes is the size the header reserves for the OpenSSL state of each context.
#define QEL_SYSX_DIGEST_IMPL(Name, Ctx, kStateBytes, InitFn, UpdateFn, FinalFn)  \
  static_assert(sizeof(Ctx) <= (kStateBytes), #Name " state does not fit");       \
  Name::Name() { Initialize(); }                                                 \
  Name::~Name() { std::memset(state_, 0, sizeof state_); }                      \
  void Name::Initialize() { InitFn(reinterpret_cast<Ctx*>(state_)); }           \
  void Name::Add(const void* data, uint32_t length) {                           \
    if (length != 0) UpdateFn(reinterpret_cast<Ctx*>(state_), data, length);    \
  }                                                                              \
  void Name::Get(uint8_t* digest) { FinalFn(digest, reinterpret_cast<Ctx*>(state_)); }

QEL_SYSX_DIGEST_IMPL(QelMiniHashMd5, MD5_CTX, 96, MD5_Init, MD5_Update, MD5_Final)
QEL_SYSX_DIGEST_IMPL(QelMiniHashSha1, SHA_CTX, 96, SHA1_Init, SHA1_Update, SHA1_Final)
QEL_SYSX_DIGEST_IMPL(QelMiniHashSha512, SHA512_CTX, 216, SHA512_Init, SHA512_Update, SHA512_Final)
