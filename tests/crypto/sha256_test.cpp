// SHA-256: the published NIST examples and OpenSSL on many lengths and splits, for the
// portable block function and (when the processor has them) the SHA-extension one.
#include "crypto/sha256.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/cpu_features.h"

namespace qel::crypto {
namespace {

// Two lower-case hex digits per byte, high nibble first: byte 0xA5 gives "a5", so a 32-byte digest
// becomes the 64-character form of the expected digests.
std::string Hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Pairs a block function with the name that the instantiation below turns into the test suffix.
struct BlockFunction {
  const char* name;
  Sha256BlockFn fn;
};

class Sha256Test : public ::testing::TestWithParam<BlockFunction> {
 protected:
  // Skips, rather than fails, the SHA-extension instance on processors without those instructions,
  // so the portable instance still runs everywhere.
  void SetUp() override {
    if (GetParam().fn == &Sha256BlocksShaExtensions && !HasShaExtensions())
      GTEST_SKIP() << "no SHA extensions on this processor";
  }
  // With split 0 the whole message goes in one Update; otherwise pieces of split bytes go in while
  // a piece still leaves bytes after it, and the rest goes in a last Update. For 5 bytes and split
  // 3 that is 3 then 2; for 6 bytes it is 3 then 3, so the last Update is empty only for an empty
  // message.
  std::string Digest(const std::string& message, size_t split = 0) {
    Sha256Context context(GetParam().fn);
    const auto* p = reinterpret_cast<const uint8_t*>(message.data());
    size_t done = 0;
    while (split != 0 && done + split < message.size()) {
      EXPECT_EQ(context.Update(p + done, static_cast<uint32_t>(split)), QEL_OK);
      done += split;
    }
    EXPECT_EQ(context.Update(p + done, static_cast<uint32_t>(message.size() - done)), QEL_OK);
    uint8_t digest[32];
    EXPECT_EQ(context.Final(digest), QEL_OK);
    return Hex(digest, 32);
  }
};

TEST_P(Sha256Test, NistExamples) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Digest(c.message), c.digest) << c.message.size() << " bytes";
    // The same message fed in pieces that straddle block boundaries in every way.
    for (size_t split : {1, 3, 63, 64, 65, 127})
      EXPECT_EQ(Digest(c.message, split), c.digest) << c.message.size() << "/" << split;
  }
}

// Every length from 0 to 257 bytes (four 64-byte blocks and one byte) covers each padding
// position, followed by eight random lengths and the full 3 MiB. Lengths over 1000 go in 4093-byte
// pieces, not a multiple of 64, so piece ends land at many offsets inside blocks.
TEST_P(Sha256Test, AgreesWithOpenSslOnRandomLengths) {
  // The fixed seed makes the data, and any failing length that ASSERT reports, the same on each
  // run.
  std::mt19937 rng(1234);
  std::vector<uint8_t> data(3 << 20);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 4 * 64 + 1; ++n) lengths.push_back(n);
  for (int i = 0; i < 8; ++i) lengths.push_back(rng() % data.size());
  lengths.push_back(data.size());
  for (size_t n : lengths) {
    uint8_t expected[32];
    SHA256(data.data(), n, expected);
    std::string message(reinterpret_cast<const char*>(data.data()), n);
    ASSERT_EQ(Digest(message, n > 1000 ? 4093 : 0), Hex(expected, 32)) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, Sha256Test,
                         ::testing::Values(BlockFunction{"portable", &Sha256BlocksPortable},
                                           BlockFunction{"shaext", &Sha256BlocksShaExtensions}),
                         [](const auto& info) { return std::string(info.param.name); });

// After 10 bytes, UINT32_MAX - 9 more would make the total exactly 2^32. Both Updates are refused,
// and the digest still equals OpenSSL's over the ten bytes, which shows the refused calls added
// nothing.
TEST(Sha256Limits, UpdateThatWouldReach4GiBIsRefusedAndTakesNothing) {
  Sha256Context context;
  const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(context.Update(ten, 10), QEL_OK);
  // Refused before a byte is read, so the small buffer is safe to pass.
  EXPECT_EQ(context.Update(ten, UINT32_MAX - 9), QEL_E_MALFORMED);
  EXPECT_EQ(context.Update(ten, UINT32_MAX), QEL_E_MALFORMED);
  uint8_t digest[32], expected[32];
  ASSERT_EQ(context.Final(digest), QEL_OK);
  SHA256(ten, 10, expected);
  EXPECT_EQ(Hex(digest, 32), Hex(expected, 32));
  // Finished: more input or a second Final is a caller error until Initialize.
  EXPECT_EQ(context.Update(ten, 1), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(context.Final(digest), QEL_E_INVALID_ARGUMENT);
  context.Initialize();
  EXPECT_EQ(context.Update(ten, 10), QEL_OK);
}

TEST(Sha256Limits, MessageOver512MiBCarriesTheWide64BitLength) {
  // 2^29 + 5 bytes is 2^32 + 40 bits: a 32-bit bit count would wrap.
  if (!HasShaExtensions()) GTEST_SKIP() << "slow without the SHA extensions";
  // The 1 MiB chunk holds bytes (i * 7 + 1) mod 256; 512 chunks and then 5 bytes go to this
  // context and to OpenSSL's streaming one in the same calls.
  std::vector<uint8_t> chunk(1 << 20);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 7 + 1);
  Sha256Context ours;
  SHA256_CTX theirs;
  SHA256_Init(&theirs);
  // The byte total, 2^29 + 5, stays far below the 2^32 refused above, so each Update must succeed.
  for (int i = 0; i < 512; ++i) {
    ASSERT_EQ(ours.Update(chunk.data(), static_cast<uint32_t>(chunk.size())), QEL_OK);
    SHA256_Update(&theirs, chunk.data(), chunk.size());
  }
  ASSERT_EQ(ours.Update(chunk.data(), 5), QEL_OK);
  SHA256_Update(&theirs, chunk.data(), 5);
  uint8_t a[32], b[32];
  ASSERT_EQ(ours.Final(a), QEL_OK);
  SHA256_Final(b, &theirs);
  EXPECT_EQ(Hex(a, 32), Hex(b, 32));
}

}  // namespace
}  // namespace qel::crypto
