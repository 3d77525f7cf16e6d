// Blowfish: the published ECB vectors (with each half byte-reversed, since this cipher reads
// halves little-endian), OpenSSL's BF_ecb_encrypt on random keys, and the cipher object.
#include "crypto/blowfish_cipher.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <random>
#include <string>
#include <vector>

#include "test_output_string.h"
#include "test_receiver.h"

namespace qel::crypto {
namespace {

using Bytes = std::vector<uint8_t>;
using qel::testing::TestOutputString;
using qel::testing::TestReceiver;

Bytes FromHex(const std::string& hex) {
  // Each pair of hex digits becomes one byte, and an odd trailing digit is ignored. For example
  // "4EF9" becomes 0x4E, 0xF9.
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The big-endian block layout of the published vectors and OpenSSL, turned into ours.
Bytes ReverseHalves(Bytes b) {
  // Each 4-byte group is reversed in place, so 01 23 45 67 becomes 67 45 23 01. Applying the
  // function twice gives back the input, which is why the same helper converts in both directions.
  // The size must be a multiple of 4, and every caller passes whole 8-byte blocks.
  for (size_t i = 0; i < b.size(); i += 4) std::swap(b[i], b[i + 3]), std::swap(b[i + 1], b[i + 2]);
  return b;
}

TEST(BlowfishKey, PublishedVectorsWithHalvesReversed) {
  struct Case {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
  };
  // Each case encrypts one block in place, compares it with the published ciphertext, and then
  // decrypts the same buffer back to the plaintext.
  for (const Case& c : cases) {
    BlowfishKey key;
    Bytes k = FromHex(c.key);
    key.Schedule(k.data(), static_cast<uint32_t>(k.size()));
    Bytes block = ReverseHalves(FromHex(c.plain));
    key.EncryptBlocks(block.data(), block.data(), 1);
    EXPECT_EQ(ReverseHalves(block), FromHex(c.cipher)) << c.key;
    key.DecryptBlocks(block.data(), block.data(), 1);
    EXPECT_EQ(ReverseHalves(block), FromHex(c.plain)) << c.key;
  }
}

TEST(BlowfishKey, AgreesWithOpenSslOnRandomKeysOfEveryLength) {
  std::mt19937 rng(5);
  // Every key length from the minimum to the maximum is tried with random bytes from a fixed seed,
  // so the run is repeatable.
  for (uint32_t length = BlowfishKey::kMinKeyLength; length <= BlowfishKey::kMaxKeyLength;
       ++length) {
    // A length of L gives 1 + L % 7 blocks, between 1 and 7, so both odd and even block counts
    // occur.
    Bytes k(length), data(8 * (1 + length % 7));  // odd and even block counts
    for (auto& b : k) b = static_cast<uint8_t>(rng());
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    BF_KEY theirs;
    BF_set_key(&theirs, static_cast<int>(length), k.data());
    Bytes expected(data.size());
    // BF_ecb_encrypt handles a single 8-byte block per call, so the reference output is built
    // block by block.
    for (size_t i = 0; i < data.size(); i += 8)
      BF_ecb_encrypt(data.data() + i, expected.data() + i, &theirs, BF_ENCRYPT);

    BlowfishKey ours;
    ours.Schedule(k.data(), length);
    // OpenSSL's big-endian halves are reversed before this cipher sees them and reversed again
    // before the results are compared.
    Bytes got = ReverseHalves(data);
    ours.EncryptBlocks(got.data(), got.data(), got.size() / 8);
    ASSERT_EQ(ReverseHalves(got), expected) << length;

    Bytes decrypted(data.size());
    // Random data is decrypted directly here, not the ciphertext, so the decrypt direction is
    // checked against OpenSSL on its own.
    for (size_t i = 0; i < data.size(); i += 8)
      BF_ecb_encrypt(data.data() + i, decrypted.data() + i, &theirs, BF_DECRYPT);
    got = ReverseHalves(data);
    ours.DecryptBlocks(got.data(), got.data(), got.size() / 8);
    ASSERT_EQ(ReverseHalves(got), decrypted) << length;
  }
}

class BlowfishCipherTest : public ::testing::Test {
 protected:
  // Creates a cipher with the default key 1 to 8 and returns whatever object the receiver was
  // handed. An EXPECT rather than an ASSERT lets the test go on, so callers check the returned
  // pointer.
  BlowfishCipherInterface* Make(TestReceiver& receiver, CipherDirection direction,
                                const Bytes& key = Bytes{1, 2, 3, 4, 5, 6, 7, 8}) {
    Result r = CreateBlowfishCipher(receiver.Get(), key.data(),
                                    static_cast<uint32_t>(key.size()), direction);
    EXPECT_EQ(r, QEL_OK);
    return receiver.Object<BlowfishCipherInterface>();
  }
  static Bytes Value(TestOutputString<uint8_t>& out) {
    // The output comes back as a byte string and is copied into a vector so it can be compared
    // with Bytes values.
    auto v = out.Value();
    return Bytes(v.begin(), v.end());
  }
};

TEST_F(BlowfishCipherTest, CreationChecksVersionThenKeyLength) {
  // A 57-byte key lets every key length in the table read valid memory.
  const Bytes key57(57, 1);
  struct Case {
    uint32_t version;
    uint32_t keyLength;
    Result expected;
  } cases[] = {
      {1, 3, QEL_E_NOT_SUPPORTED}, {1, 57, QEL_E_NOT_SUPPORTED}, {2, 8, QEL_E_NOT_SUPPORTED},
      {1, 4, QEL_OK},              {1, 56, QEL_OK},              {0, 8, QEL_OK},
  };
  // Version 1 accepts key lengths 4 and 56 but not 3 or 57, version 2 is refused, and version 0 is
  // accepted. A refused case must allocate nothing. An accepted case must hold exactly one block
  // from the receiver's allocator until Destroy frees it through that allocator.
  for (const Case& c : cases) {
    TestReceiver receiver(c.version);
    EXPECT_EQ(CreateBlowfishCipher(receiver.Get(), key57.data(), c.keyLength,
                                   CipherDirection::kEncrypt),
              c.expected)
        << c.version << "/" << c.keyLength;
    if (c.expected == QEL_OK) {
      auto* cipher = receiver.Object<BlowfishCipherInterface>();
      ASSERT_NE(cipher, nullptr);
      EXPECT_EQ(receiver.liveBlocks, 1);  // made through the receiver's allocator
      cipher->Destroy(receiver.Allocator());
    } else {
      EXPECT_EQ(receiver.allocations, 0);
    }
    EXPECT_EQ(receiver.liveBlocks, 0);
  }
  TestReceiver receiver;
  // A null key with a valid length is refused.
  EXPECT_EQ(CreateBlowfishCipher(receiver.Get(), nullptr, 8, CipherDirection::kEncrypt),
            QEL_E_INVALID_ARGUMENT);
}

TEST_F(BlowfishCipherTest, FailedDeliveryGivesTheObjectBack) {
  TestReceiver receiver;
  // The receiver refuses delivery with a chosen code, and creation must return that same code. The
  // one block allocated for the object must then be freed.
  receiver.deliverResult = static_cast<Result>(0xE0010777u);
  const Bytes key(8, 9);
  EXPECT_EQ(CreateBlowfishCipher(receiver.Get(), key.data(), 8, CipherDirection::kDecrypt),
            static_cast<Result>(0xE0010777u));
  EXPECT_EQ(receiver.allocations, 1);
  EXPECT_EQ(receiver.liveBlocks, 0);
}

TEST_F(BlowfishCipherTest, EncryptThenDecryptRoundTripsAndMatchesTheKey) {
  TestReceiver encReceiver, decReceiver;
  auto* enc = Make(encReceiver, CipherDirection::kEncrypt);
  auto* dec = Make(decReceiver, CipherDirection::kDecrypt);
  ASSERT_TRUE(enc && dec);
  EXPECT_EQ(enc->IsBlockCipher(), 1);
  EXPECT_EQ(enc->GetBlockSize(), 8u);
  // Cast with the Blowfish cipher's interface id and version 1 returns the same object pointer.
  EXPECT_EQ(enc->Cast(QEL_IID_BLOWFISH_CIPHER, 1, nullptr), enc);

  // The 16 bytes make exactly two 8-byte blocks.
  const Bytes plain{'s', 'i', 'x', 't', 'e', 'e', 'n', ' ', 'b', 'y', 't', 'e', 's', '!', '!', '!'};
  TestOutputString<uint8_t> cipherText, back;
  ASSERT_EQ(enc->Process(cipherText.Record(), plain.data(), 16), QEL_OK);
  ASSERT_EQ(cipherText.Value().size(), 16u);
  // Blocks are independent (ECB): the second block equals encrypting it alone.
  BlowfishKey key;
  const Bytes k{1, 2, 3, 4, 5, 6, 7, 8};
  // A separate key is scheduled from the same default key bytes that Make passes to the cipher.
  key.Schedule(k.data(), 8);
  uint8_t second[8];
  key.EncryptBlocks(plain.data() + 8, second, 1);
  Bytes ct = Value(cipherText);
  EXPECT_EQ(Bytes(second, second + 8), Bytes(ct.begin() + 8, ct.end()));

  ASSERT_EQ(dec->Process(back.Record(), ct.data(), 16), QEL_OK);
  EXPECT_EQ(Value(back), plain);

  // In place: the input is the record's own buffer.
  TestOutputString<uint8_t> inPlace;
  inPlace.Set(std::basic_string<uint8_t>(plain.begin(), plain.end()));
  // The input pointer is the record's own buffer, and the result must equal the ciphertext
  // produced from a separate buffer.
  ASSERT_EQ(enc->Process(inPlace.Record(),
                         static_cast<const uint8_t*>(inPlace.Record()->characters), 16),
            QEL_OK);
  EXPECT_EQ(Value(inPlace), ct);
  // In place from the middle of a longer buffer: the result is the processed tail alone.
  TestOutputString<uint8_t> tail;
  // Eight 0x55 bytes come before the ciphertext, and decryption starts at offset 8, so the output
  // must hold only the 16 decrypted bytes with the head dropped.
  std::basic_string<uint8_t> withHead(8, 0x55);
  withHead.append(ct.begin(), ct.end());
  tail.Set(withHead);
  ASSERT_EQ(dec->Process(tail.Record(),
                         static_cast<const uint8_t*>(tail.Record()->characters) + 8, 16),
            QEL_OK);
  EXPECT_EQ(Value(tail), plain);

  enc->Destroy(encReceiver.Allocator());
  dec->Destroy(decReceiver.Allocator());
  // Both objects were freed through their receivers' allocators.
  EXPECT_EQ(encReceiver.liveBlocks + decReceiver.liveBlocks, 0);
}

TEST_F(BlowfishCipherTest, ProcessAndFinalRefuseBadLengthsAndPassResizeFailures) {
  TestReceiver encReceiver, decReceiver;
  auto* enc = Make(encReceiver, CipherDirection::kEncrypt);
  auto* dec = Make(decReceiver, CipherDirection::kDecrypt);
  const uint8_t data[16] = {1, 2, 3};

  TestOutputString<uint8_t> out;
  out.Set({7, 7});
  // Process needs a multiple of 8 bytes, so 7 is refused. ProcessFinal refuses a full block of 8.
  // ProcessFinal with 0 bytes returns QEL_OK without resizing, and the existing output 7, 7 stays
  // as it was.
  EXPECT_EQ(enc->Process(out.Record(), data, 7), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(enc->ProcessFinal(out.Record(), data, 8), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(enc->ProcessFinal(out.Record(), data, 0), QEL_OK);
  EXPECT_EQ(out.resizeCalls, 0);
  EXPECT_EQ(Value(out), (Bytes{7, 7}));

  // The first resize fails with a chosen code, which Process must return unchanged while the
  // output stays 7, 7; ProcessFinal must pass its resize failure through the same way.
  out.FailResizeAt(1, static_cast<Result>(0xE0010999u));
  EXPECT_EQ(enc->Process(out.Record(), data, 16), static_cast<Result>(0xE0010999u));
  EXPECT_EQ(Value(out), (Bytes{7, 7}));
  out.FailResizeAt(1, static_cast<Result>(0xE0010998u));
  EXPECT_EQ(enc->ProcessFinal(out.Record(), data, 3), static_cast<Result>(0xE0010998u));

  // ProcessFinal pads with zeros to one block.
  TestOutputString<uint8_t> last, plain;
  // Three input bytes give one whole 8-byte block, and decrypting it yields 1, 2, 3 followed by
  // five zero bytes.
  ASSERT_EQ(enc->ProcessFinal(last.Record(), data, 3), QEL_OK);
  ASSERT_EQ(last.Value().size(), 8u);
  Bytes block = Value(last);
  ASSERT_EQ(dec->Process(plain.Record(), block.data(), 8), QEL_OK);
  EXPECT_EQ(Value(plain), (Bytes{1, 2, 3, 0, 0, 0, 0, 0}));

  enc->Destroy(encReceiver.Allocator());
  dec->Destroy(decReceiver.Allocator());
}

}  // namespace
}  // namespace qel::crypto
