// DigestInfo building: the prefixes and the order of the type and length checks.
#include "crypto/digest_info.h"

#include <gtest/gtest.h>

#include <vector>

namespace qel::crypto {
namespace {

// Each case pairs a digest type with its digest length and full DigestInfo size. Digests of 20, 32
// and 64 bytes give totals of 35, 51 and 83, so the prefixes are 15, 19 and 19 bytes long.
TEST(DigestInfo, BuildsTheDerPrefixesAndParsesThemBack) {
  struct Case {
    uint32_t type, digestLength, total;
    uint8_t lastPrefixByte;
  } cases[] = {{0, 20, 35, 0x14}, {1, 32, 51, 0x20}, {2, 64, 83, 0x40}};
  for (const Case& c : cases) {
    std::vector<uint8_t> digest(c.digestLength, 0x5C);
    uint8_t info[kMaxDigestInfoSize];
    uint32_t length = 0;
    ASSERT_EQ(BuildDigestInfo(c.type, digest.data(), c.digestLength, info, &length), QEL_OK);
    EXPECT_EQ(length, c.total);
    EXPECT_EQ(info[0], 0x30);
    // The prefix's last byte sits just before the digest and holds the digest length. For type 0
    // that is index 35 - 20 - 1 = 14, which must be 0x14.
    EXPECT_EQ(info[c.total - c.digestLength - 1], c.lastPrefixByte);
    // Seeded with a value no case uses, so the checks below show that ParseDigestInfo wrote it.
    uint32_t type = 9, digestLength = 0;
    const uint8_t* found = nullptr;
    ASSERT_EQ(ParseDigestInfo(info, length, &type, &found, &digestLength), QEL_OK);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(digestLength, c.digestLength);
    EXPECT_EQ(found, info + (c.total - c.digestLength));
    // A digest one byte shorter than its type requires is refused.
    EXPECT_EQ(BuildDigestInfo(c.type, digest.data(), c.digestLength - 1, info, &length),
              QEL_E_INVALID_ARGUMENT);
  }
  uint8_t info[kMaxDigestInfoSize];
  uint32_t length = 0;
  const uint8_t digest[20] = {};
  EXPECT_EQ(BuildDigestInfo(3, digest, 7, info, &length), QEL_E_BAD_OPTION);  // type first
}

}  // namespace
}  // namespace qel::crypto
