// The support library's MD5, SHA-1 and SHA-512 contexts against OpenSSL's one-shot functions.
#include <gtest/gtest.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <random>
#include <vector>

#include "platform/sysx_hash.h"

namespace {

// Seven bytes go in before Initialize, so a match with OpenSSL shows that Initialize discards
// earlier input. Splitting works as in the SHA-256 test: whole pieces while bytes remain after
// them, then the rest.
template <class Context>
std::vector<uint8_t> DigestOf(const std::vector<uint8_t>& data, size_t n, size_t split) {
  Context context;
  // A used context started again must forget its past.
  context.Add("garbage", 7);
  context.Initialize();
  size_t done = 0;
  while (split != 0 && done + split < n) {
    context.Add(data.data() + done, static_cast<uint32_t>(split));
    done += split;
  }
  context.Add(data.data() + done, static_cast<uint32_t>(n - done));
  std::vector<uint8_t> digest(Context::kDigestSize);
  context.Get(digest.data());
  return digest;
}

TEST(SysxDigests, AgreeWithOpenSsl) {
  std::mt19937 rng(99);
  std::vector<uint8_t> data(70000);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  // 55 and 56 bytes straddle the one-block padding limit of MD5 and SHA-1 (64-byte blocks, 8-byte
  // length); 111 and 112 do the same for SHA-512 (128-byte blocks, 16-byte length). Each length is
  // checked whole and in 17-byte pieces.
  for (size_t n : {size_t{0}, size_t{3}, size_t{55}, size_t{56}, size_t{111}, size_t{112},
                   size_t{128}, data.size()}) {
    for (size_t split : {size_t{0}, size_t{17}}) {
      std::vector<uint8_t> md5(16), sha1(20), sha512(64);
      MD5(data.data(), n, md5.data());
      SHA1(data.data(), n, sha1.data());
      SHA512(data.data(), n, sha512.data());
      EXPECT_EQ(DigestOf<QelMiniHashMd5>(data, n, split), md5) << n;
      EXPECT_EQ(DigestOf<QelMiniHashSha1>(data, n, split), sha1) << n;
      EXPECT_EQ(DigestOf<QelMiniHashSha512>(data, n, split), sha512) << n;
    }
  }
}

}  // namespace
