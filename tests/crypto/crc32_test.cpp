// CRC-32: the support library's context and Crc32Algorithm against zlib.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "crypto/digest_algorithm.h"
#include "module/result.h"
#include "platform/sysx_hash.h"

namespace qel::crypto {
namespace {

TEST(Crc32, ContextAgreesWithZlibAcrossSplitsAndResumes) {
  // A fixed seed keeps the 200000 random bytes the same on every run.
  std::mt19937 rng(7);
  std::vector<uint8_t> data(200000);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  // Lengths around the folding threshold, block sizes and odd tails, at odd offsets too.
  for (size_t n : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{63}, size_t{255},
                   size_t{256}, size_t{257}, size_t{271}, size_t{320}, size_t{333},
                   size_t{4097}, data.size() - 1}) {
    // zlib's crc32 started from 0 is the reference value for each length.
    const uint32_t expected = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(n)));
    QelMiniHashCrc32 whole;
    whole.Add(data.data(), static_cast<uint32_t>(n));
    EXPECT_EQ(whole.Get(), expected) << n;
    // Starting one byte into the data checks input that begins at an odd address.
    QelMiniHashCrc32 shifted;
    shifted.Add(data.data() + 1, static_cast<uint32_t>(n));
    EXPECT_EQ(shifted.Get(), static_cast<uint32_t>(crc32(0, data.data() + 1, static_cast<uInt>(n))))
        << n;
    // Reset(value) resumes from a CRC computed elsewhere.
    QelMiniHashCrc32 resumed;
    // The data is split at n / 3 and resumed: for n = 333 that gives 111 bytes and then 222. For n
    // = 0 both parts are empty.
    resumed.Add(data.data(), static_cast<uint32_t>(n / 3));
    QelMiniHashCrc32 second;
    second.Reset(resumed.Get());
    second.Add(data.data() + n / 3, static_cast<uint32_t>(n - n / 3));
    EXPECT_EQ(second.Get(), expected) << n;
  }
}

TEST(Crc32Algorithm, DigestIsMostSignificantByteFirstAndChecksItsDestination) {
  Crc32Algorithm* algorithm = Crc32Algorithm::Create();
  ASSERT_NE(algorithm, nullptr);
  EXPECT_EQ(std::u16string(algorithm->GetName()), u"CRC32");
  EXPECT_EQ(algorithm->GetDigestSize(), 4u);
  ASSERT_EQ(algorithm->Initialize(), QEL_OK);

  // The fifth byte stays 0xEE whenever four bytes are requested, which shows only four bytes are
  // written.
  uint8_t digest[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  ASSERT_EQ(algorithm->GetDigest(digest, 4), QEL_OK);  // no data: CRC 0
  EXPECT_EQ(std::vector<uint8_t>(digest, digest + 5), (std::vector<uint8_t>{0, 0, 0, 0, 0xEE}));

  algorithm->Add("abc", 3);
  // A 3-byte destination is refused because the digest is 4 bytes.
  EXPECT_EQ(algorithm->GetDigest(digest, 3), QEL_E_BUFFER_TOO_SMALL);
  ASSERT_EQ(algorithm->GetDigest(digest, 5), QEL_OK);
  // The CRC of "abc" is written as 0x35, 0x24, 0x41, 0xC2, with the most significant byte first.
  EXPECT_EQ(std::vector<uint8_t>(digest, digest + 5),
            (std::vector<uint8_t>{0x35, 0x24, 0x41, 0xC2, 0xEE}));

  // After Reset the digest covers "a" alone: the first byte holds the CRC's top 8 bits and the
  // last byte its low 8 bits.
  algorithm->Reset();
  algorithm->Add("a", 1);
  ASSERT_EQ(algorithm->GetDigest(digest, 4), QEL_OK);
  const uint32_t a = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("a"), 1));
  EXPECT_EQ(digest[0], a >> 24);
  EXPECT_EQ(digest[3], a & 0xFF);
  // Releases the object that Create returned.
  algorithm->Destroy();
}

}  // namespace
}  // namespace qel::crypto
