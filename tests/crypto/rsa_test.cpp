// RSA keys: creation checks, raw operations against OpenSSL, signatures byte for byte against
// RSA_sign, the strict DigestInfo parse, and a small-exponent signature forgery.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <cstring>
#include <memory>

#include "crypto/blowfish_cipher.h"
#include "crypto/rsa_private_key.h"
#include "crypto/rsa_public_key.h"
#include "platform/nt_test_hooks.h"
#include "rsa_test_keys.h"
#include "test_output_string.h"
#include "test_receiver.h"

namespace qel::crypto {
namespace {

using qel::testing::Bytes;
using qel::testing::TestOutputString;
using qel::testing::TestReceiver;
using qel::testing::TestRsaKey;

// Copies a recorded output string into a byte vector so it can be compared with OpenSSL's output.
Bytes Value(TestOutputString<uint8_t>& out) {
  auto v = out.Value();
  return Bytes(v.begin(), v.end());
}

// Built on first use and shared by every test that asks for it, so the 2048-bit key is generated
// once per run.
const TestRsaKey& Key2048() {
  static TestRsaKey key(2048, 65537);
  return key;
}

// Both library keys for one TestRsaKey, each made through its own receiver. The destructor frees
// them through those receivers' allocators and checks that no block is left.
struct Pair {
  TestReceiver publicReceiver, privateReceiver;
  RsaPublicKeyInterface* publicKey = nullptr;
  RsaPrivateKeyInterface* privateKey = nullptr;
  // EXPECT is used rather than ASSERT because a constructor cannot return early. A key that fails
  // to build stays null, and callers check the pointers.
  explicit Pair(const TestRsaKey& key) {
    EXPECT_EQ(CreateRsaPublicKeyFromBytes(publicReceiver.Get(), key.publicExponent.data(),
                                          static_cast<uint32_t>(key.publicExponent.size()),
                                          key.modulus.data(),
                                          static_cast<uint32_t>(key.modulus.size())),
              QEL_OK);
    EXPECT_EQ(CreateRsaPrivateKey(privateReceiver.Get(), key.privateExponent.data(),
                                  static_cast<uint32_t>(key.privateExponent.size()),
                                  key.modulus.data(), static_cast<uint32_t>(key.modulus.size())),
              QEL_OK);
    publicKey = publicReceiver.Object<RsaPublicKeyInterface>();
    privateKey = privateReceiver.Object<RsaPrivateKeyInterface>();
  }
  ~Pair() {
    if (publicKey) publicKey->Destroy(publicReceiver.Allocator());
    if (privateKey) privateKey->Destroy(privateReceiver.Allocator());
    EXPECT_EQ(publicReceiver.liveBlocks + privateReceiver.liveBlocks, 0);
  }
};

// Version 2 is too new, exponents 1, 2 and 65536 are refused, and so is a 511-bit modulus. e = 3,
// e written with leading zeros, and a 512-bit modulus are all accepted.
TEST(RsaCreation, RefusesEmptyAndUnsafeComponents) {
  const Bytes& n = Key2048().modulus;
  const uint32_t nLength = static_cast<uint32_t>(n.size());
  const Bytes e65537{1, 0, 1}, e1{1}, e2{2}, eEven{1, 0, 0}, e3{3}, zeroPadded{0, 0, 3};
  Bytes small(64, 0xFF);
  small[0] = 0x7F;  // 511 bits
  Bytes smallest512(64, 0xFF);
  struct Case {
    uint32_t version;
    const Bytes* e;
    const Bytes* n;
    Result expected;
  } cases[] = {
      {2, &e65537, &n, QEL_E_NOT_SUPPORTED},
      {1, &e1, &n, QEL_E_INVALID_ARGUMENT},
      {1, &e2, &n, QEL_E_INVALID_ARGUMENT},
      {1, &eEven, &n, QEL_E_INVALID_ARGUMENT},
      {1, &e65537, &small, QEL_E_INVALID_ARGUMENT},
      {1, &e3, &n, QEL_OK},
      {1, &zeroPadded, &n, QEL_OK},
      {1, &e65537, &smallest512, QEL_OK},
  };
  for (const Case& c : cases) {
    // Each case runs through both creators, one taking e as bytes and one as a 32-bit word.
    // Separate receivers keep their counts apart.
    TestReceiver bytes(c.version), word(c.version);
    EXPECT_EQ(CreateRsaPublicKeyFromBytes(bytes.Get(), c.e->data(),
                                          static_cast<uint32_t>(c.e->size()), c.n->data(),
                                          static_cast<uint32_t>(c.n->size())),
              c.expected);
    // OpenSSL reads the exponent bytes as big-endian, so {1, 0, 1} becomes 65537 and {0, 0, 3}
    // becomes 3 for the word form.
    BIGNUM* bn = BN_bin2bn(c.e->data(), static_cast<int>(c.e->size()), nullptr);
    EXPECT_EQ(CreateRsaPublicKey(word.Get(), static_cast<uint32_t>(BN_get_word(bn)), c.n->data(),
                                 static_cast<uint32_t>(c.n->size())),
              c.expected);
    BN_free(bn);
    // Accepted keys are destroyed through the receiver's allocator. Refused ones must not have
    // allocated at all, and in either case no block may remain.
    for (TestReceiver* r : {&bytes, &word}) {
      if (c.expected == QEL_OK) {
        r->Object<RsaPublicKeyInterface>()->Destroy(r->Allocator());
      } else {
        EXPECT_EQ(r->allocations, 0);  // refused before an object is made
      }
      EXPECT_EQ(r->liveBlocks, 0);
    }
  }
  TestReceiver r;
  // A zero-length exponent or modulus is refused for the public key, in both forms.
  EXPECT_EQ(CreateRsaPublicKeyFromBytes(r.Get(), e65537.data(), 0, n.data(), nLength),
            QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(CreateRsaPublicKeyFromBytes(r.Get(), e65537.data(), 3, n.data(), 0),
            QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(CreateRsaPublicKey(r.Get(), 65537, n.data(), 0), QEL_E_INVALID_ARGUMENT);
  // The private creator takes d, then n. A zero-length d, a zero-length n and a 511-bit modulus
  // are each refused.
  EXPECT_EQ(CreateRsaPrivateKey(r.Get(), n.data(), 0, n.data(), nLength), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(CreateRsaPrivateKey(r.Get(), n.data(), nLength, n.data(), 0), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(CreateRsaPrivateKey(r.Get(), n.data(), nLength, small.data(), 64),
            QEL_E_INVALID_ARGUMENT);
  TestReceiver tooNew(2);
  // The answer is NOT_SUPPORTED even with both lengths zero, so the receiver's version is checked
  // before the lengths.
  EXPECT_EQ(CreateRsaPrivateKey(tooNew.Get(), n.data(), 0, n.data(), 0), QEL_E_NOT_SUPPORTED);
  // None of the refusals on r allocated anything.
  EXPECT_EQ(r.allocations, 0);

  // A failing Deliver gives the object back through the receiver's allocator.
  TestReceiver failing;
  // Deliver is made to return this code. The creator must return it unchanged and free the one
  // block it allocated.
  failing.deliverResult = static_cast<Result>(0xE0010444u);
  EXPECT_EQ(CreateRsaPrivateKey(failing.Get(), n.data(), nLength, n.data(), nLength),
            static_cast<Result>(0xE0010444u));
  EXPECT_EQ(failing.allocations, 1);
  EXPECT_EQ(failing.liveBlocks, 0);
}

TEST(RsaRaw, SizesLimitsAndRoundTripsWithOpenSsl) {
  const TestRsaKey& key = Key2048();
  Pair pair(key);
  ASSERT_TRUE(pair.publicKey && pair.privateKey);
  // A 2048-bit modulus gives 256-byte blocks for both keys.
  EXPECT_EQ(pair.publicKey->GetSize(), 256u);
  EXPECT_EQ(pair.privateKey->GetSize(), 256u);
  // Cast with version 1 returns the object itself and accepts a null max.
  EXPECT_EQ(pair.publicKey->Cast(QEL_IID_RSA_PUBLIC_KEY, 1, nullptr), pair.publicKey);
  EXPECT_EQ(pair.privateKey->Cast(QEL_IID_RSA_PRIVATE_KEY, 1, nullptr), pair.privateKey);

  Bytes message(246);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 3);
  TestOutputString<uint8_t> out, back;
  // 256 - 11 = 245 is the largest payload with PKCS #1 v1.5 padding, so 246 is refused. With a
  // legal length, option 1 is refused as a bad option.
  EXPECT_EQ(pair.publicKey->Encrypt(out.Record(), message.data(), 246, 0), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(pair.publicKey->Encrypt(out.Record(), message.data(), 245, 1), QEL_E_BAD_OPTION);
  EXPECT_EQ(pair.privateKey->PrivateEncrypt(out.Record(), message.data(), 246, 0),
            QEL_E_INVALID_ARGUMENT);

  // Public encryption, decrypted by OpenSSL with the full key and by our private key.
  ASSERT_EQ(pair.publicKey->Encrypt(out.Record(), message.data(), 245, 0), QEL_OK);
  Bytes ciphertext = Value(out);
  ASSERT_EQ(ciphertext.size(), 256u);
  Bytes plain(256);
  // OpenSSL, holding the full key, returns a 245-byte plaintext, so the library's padding is what
  // OpenSSL expects.
  ASSERT_EQ(RSA_private_decrypt(256, ciphertext.data(), plain.data(), key.rsa, RSA_PKCS1_PADDING), 245);
  EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 245), Bytes(message.begin(), message.begin() + 245));
  // Ciphertext must be exactly the modulus size, so one byte short is refused.
  EXPECT_EQ(pair.privateKey->PrivateDecrypt(back.Record(), ciphertext.data(), 255, 0),
            QEL_E_INVALID_ARGUMENT);
  ASSERT_EQ(pair.privateKey->PrivateDecrypt(back.Record(), ciphertext.data(), 256, 0), QEL_OK);
  EXPECT_EQ(Value(back), Bytes(message.begin(), message.begin() + 245));

  // OpenSSL's private encryption, undone by our public key; and ours, undone by OpenSSL.
  Bytes sealed(256);
  ASSERT_EQ(RSA_private_encrypt(10, message.data(), sealed.data(), key.rsa, RSA_PKCS1_PADDING), 256);
  // One byte over the modulus size is refused too.
  EXPECT_EQ(pair.publicKey->PublicDecrypt(back.Record(), sealed.data(), 257, 0),
            QEL_E_INVALID_ARGUMENT);
  ASSERT_EQ(pair.publicKey->PublicDecrypt(back.Record(), sealed.data(), 256, 0), QEL_OK);
  EXPECT_EQ(Value(back), Bytes(message.begin(), message.begin() + 10));
  // An empty payload is allowed, and OpenSSL then recovers zero bytes.
  ASSERT_EQ(pair.privateKey->PrivateEncrypt(out.Record(), message.data(), 0, 0), QEL_OK);
  Bytes empty = Value(out);
  EXPECT_EQ(RSA_public_decrypt(256, empty.data(), plain.data(), key.rsa, RSA_PKCS1_PADDING), 0);

  // A block that is not PKCS #1 type 2 padded fails in OpenSSL, and the failure is not left
  // on the thread's OpenSSL error queue for the host to trip over.
  ERR_clear_error();
  // sealed came from a private-key encryption, so decrypting it with the private key cannot give
  // type 2 padding. The queue was cleared just before, so the peek sees only what this call left.
  EXPECT_EQ(pair.privateKey->PrivateDecrypt(back.Record(), sealed.data(), 256, 0),
            QEL_E_CRYPTO_SIZE);
  EXPECT_EQ(ERR_peek_error(), 0u);

  // The record's own Resize failure comes back unchanged.
  out.FailResizeAt(1, static_cast<Result>(0xE0010333u));
  // The record's first Resize fails with this code, even though the 5-byte message is otherwise
  // valid.
  EXPECT_EQ(pair.publicKey->Encrypt(out.Record(), message.data(), 5, 0),
            static_cast<Result>(0xE0010333u));
}

TEST(RsaSignatures, MatchRsaSignByteForByteAndVerify) {
  const TestRsaKey& key = Key2048();
  Pair pair(key);
  const Bytes data{'s', 'i', 'g', 'n', ' ', 'm', 'e'};
  // Library type codes with their OpenSSL NIDs and digest sizes: 0, 1 and 2 are SHA-1, SHA-256 and
  // SHA-512, at 20, 32 and 64 bytes.
  struct Type {
    uint32_t type;
    int nid;
    uint32_t size;
  } types[] = {{0, NID_sha1, 20}, {1, NID_sha256, 32}, {2, NID_sha512, 64}};
  for (const Type& t : types) {
    TestOutputString<uint8_t> signature, digest;
    // Sign hashes the data itself, while RSA_sign below is given the digest already computed.
    ASSERT_EQ(pair.privateKey->Sign(signature.Record(), data.data(), 7, t.type), QEL_OK);
    Bytes ours = Value(signature);

    Bytes expectedDigest(t.size);
    if (t.type == 0) SHA1(data.data(), data.size(), expectedDigest.data());
    if (t.type == 1) SHA256(data.data(), data.size(), expectedDigest.data());
    if (t.type == 2) SHA512(data.data(), data.size(), expectedDigest.data());
    Bytes theirs(256);
    unsigned int theirLength = 0;
    ASSERT_EQ(RSA_sign(t.nid, expectedDigest.data(), t.size, theirs.data(), &theirLength, key.rsa), 1);
    EXPECT_EQ(ours, theirs) << t.type;  // PKCS #1 v1.5 signatures are deterministic

    EXPECT_EQ(pair.publicKey->Verify(ours.data(), 256, data.data(), 7), QEL_OK);
    Bytes flipped = data;
    flipped[3] ^= 1;
    // A single flipped bit in the data gives the mismatch warning. The 255-byte signature on the
    // next line is an argument error instead.
    EXPECT_EQ(pair.publicKey->Verify(ours.data(), 256, flipped.data(), 7), QEL_W_SIGNATURE_MISMATCH);
    EXPECT_EQ(pair.publicKey->Verify(ours.data(), 255, data.data(), 7), QEL_E_INVALID_ARGUMENT);

    // Seeded with a value no type uses, so the check shows that RecoverDigest wrote it.
    uint32_t type = 99;
    ASSERT_EQ(pair.publicKey->RecoverDigest(digest.Record(), &type, ours.data(), 256), QEL_OK);
    EXPECT_EQ(type, t.type);
    EXPECT_EQ(Value(digest), expectedDigest);

    EXPECT_EQ(pair.publicKey->VerifyDigest(ours.data(), 256, expectedDigest.data(), t.size, t.type),
              QEL_OK);
    // (t.type + 1) % 3 picks another type, mapping 0 to 1, 1 to 2 and 2 to 0. The three sizes
    // differ, so the digest length no longer fits the type and the call is refused.
    EXPECT_EQ(pair.publicKey->VerifyDigest(ours.data(), 256, expectedDigest.data(), t.size,
                                           (t.type + 1) % 3),
              QEL_E_INVALID_ARGUMENT);
    // One byte short for the right type is refused as well.
    EXPECT_EQ(pair.publicKey->VerifyDigest(ours.data(), 256, expectedDigest.data(), t.size - 1,
                                           t.type),
              QEL_E_INVALID_ARGUMENT);
    // A changed digest of the right length and type gives a mismatch, not an error.
    expectedDigest[0] ^= 0x80;
    EXPECT_EQ(pair.publicKey->VerifyDigest(ours.data(), 256, expectedDigest.data(), t.size, t.type),
              QEL_W_SIGNATURE_MISMATCH);

    // SignDigest checks the type before the length.
    EXPECT_EQ(pair.privateKey->SignDigest(signature.Record(), expectedDigest.data(), t.size + 1,
                                          t.type),
              QEL_E_INVALID_ARGUMENT);
  }
  TestOutputString<uint8_t> out;
  // Type 3 is unknown to Sign too.
  EXPECT_EQ(pair.privateKey->Sign(out.Record(), data.data(), 7, 3), QEL_E_BAD_OPTION);
  // Type 7 with a 5-byte digest gives BAD_OPTION rather than the length error.
  EXPECT_EQ(pair.privateKey->SignDigest(out.Record(), data.data(), 5, 7), QEL_E_BAD_OPTION);
}

TEST(RsaSignatures, DigestInfoMustBeExact) {
  Pair pair(Key2048());
  static const uint8_t kSha256Prefix[] = {0x30, 0x31, 0x30, 0x0D, 0x06, 0x09, 0x60,
                                          0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                                          0x01, 0x05, 0x00, 0x04, 0x20};
  Bytes digest(32, 0xAB);
  // Builds the prefix, then the first digestLength digest bytes, then the given number of trailing
  // zero bytes.
  auto blockWith = [&](Bytes prefix, size_t digestLength, size_t trailing) {
    Bytes block = prefix;
    block.insert(block.end(), digest.begin(), digest.begin() + digestLength);
    block.insert(block.end(), trailing, 0x00);
    return block;
  };
  Bytes prefix(kSha256Prefix, kSha256Prefix + sizeof kSha256Prefix);
  Bytes partly = prefix;
  partly[14] = 0x02;  // the SHA-512 algorithm arc with SHA-256's lengths
  struct Case {
    const char* what;
    Bytes block;
    Result expected;
  } cases[] = {
      {"exact", blockWith(prefix, 32, 0), QEL_OK},
      {"a byte after the digest", blockWith(prefix, 32, 1), QEL_E_MALFORMED},
      {"a short digest", blockWith(prefix, 31, 0), QEL_E_MALFORMED},
      {"a prefix that only partly matches", blockWith(partly, 32, 0), QEL_E_BAD_OPTION},
      {"a bare 20-byte value", Bytes(20, 0x11), QEL_E_BAD_OPTION},
      {"nothing", Bytes(), QEL_E_BAD_OPTION},
  };
  for (const Case& c : cases) {
    TestOutputString<uint8_t> signature, recovered;
    // Each block is padded and encrypted with the private key as it stands, so its exact bytes
    // reach the public key's parser after decryption.
    ASSERT_EQ(pair.privateKey->PrivateEncrypt(signature.Record(), c.block.data(),
                                              static_cast<uint32_t>(c.block.size()), 0),
              QEL_OK);
    Bytes s = Value(signature);
    uint32_t type = 77;
    EXPECT_EQ(pair.publicKey->RecoverDigest(recovered.Record(), &type, s.data(), 256), c.expected)
        << c.what;
    // For every block, VerifyDigest with SHA-256 and the full digest must give the same result as
    // RecoverDigest.
    EXPECT_EQ(pair.publicKey->VerifyDigest(s.data(), 256, digest.data(), 32, 1), c.expected)
        << c.what;
    if (c.expected != QEL_OK) {
      EXPECT_EQ(type, 77u) << c.what;  // out value untouched
    }
  }
}

// The 2006 forgery against parsers that let bytes follow the digest: with e = 3 the forger
// needs only a cube root. It builds 00 01 FF..FF 00 DigestInfo digest <garbage>, takes the
// integer cube root rounded up as the "signature", and relies on the garbage absorbing the
// rounding error. The block really carries the right prefix and digest; it must not verify.
TEST(RsaSignatures, SmallExponentForgeryDoesNotVerify) {
  // A key with e = 3, generated once on first use.
  static TestRsaKey key(2048, 3);
  TestReceiver receiver;
  ASSERT_EQ(CreateRsaPublicKey(receiver.Get(), 3, key.modulus.data(),
                               static_cast<uint32_t>(key.modulus.size())),
            QEL_OK);
  auto* publicKey = receiver.Object<RsaPublicKeyInterface>();

  const Bytes data{'p', 'a', 'y', ' ', '1', '0', '0', '0'};
  Bytes digest(32);
  SHA256(data.data(), data.size(), digest.data());
  // The fixed head is 00 01, eight FF bytes, 00, the 19-byte prefix and the 32-byte digest, 62
  // bytes in all. The other 194 bytes are zeros that the rounding can spill into.
  Bytes target{0x00, 0x01};
  target.insert(target.end(), 8, 0xFF);
  target.push_back(0x00);
  const uint8_t prefix[] = {0x30, 0x31, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                            0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
  target.insert(target.end(), prefix, prefix + sizeof prefix);
  target.insert(target.end(), digest.begin(), digest.end());
  const size_t fixed = target.size();
  target.resize(256, 0x00);

  // s = ceil(cbrt(target)) by Newton's method on big numbers.
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* t = BN_bin2bn(target.data(), 256, nullptr);
  BIGNUM *x = BN_new(), *y = BN_new(), *sq = BN_new(), *q = BN_new(), *three = BN_new();
  BN_set_word(three, 3);
  // Starting from 2 to the power (bits + 2) / 3 + 1 puts x above the cube root, so each Newton
  // step can only lower it.
  BN_lshift(x, BN_value_one(), (BN_num_bits(t) + 2) / 3 + 1);
  for (;;) {
    // Each step sets y = floor((2x + floor(t / x²)) / 3). The loop stops once y no longer drops
    // below x, leaving x as the integer cube root rounded down.
    BN_sqr(sq, x, ctx);
    BN_div(q, nullptr, t, sq, ctx);
    BN_lshift1(y, x);
    BN_add(y, y, q);
    BN_div(y, nullptr, y, three, ctx);
    if (BN_cmp(y, x) >= 0) break;
    BN_copy(x, y);
  }
  // Adding 1 makes x cubed at least t. The excess lands in the low zero bytes and leaves the
  // 62-byte head intact, as the assertion checks.
  BN_add_word(x, 1);
  Bytes forged(256, 0);
  BN_bn2binpad(x, forged.data(), 256);
  BIGNUM* cube = BN_new();
  BN_exp(cube, x, three, ctx);
  Bytes cubed(256);
  BN_bn2binpad(cube, cubed.data(), 256);
  // The forgery is real: its cube carries the padding, the DigestInfo and the digest.
  ASSERT_EQ(Bytes(cubed.begin(), cubed.begin() + fixed), Bytes(target.begin(), target.begin() + fixed));

  TestOutputString<uint8_t> block;
  // The forgery's padding is well formed, so PublicDecrypt accepts it. Only the DigestInfo parse
  // can reject it.
  ASSERT_EQ(publicKey->PublicDecrypt(block.Record(), forged.data(), 256, 0), QEL_OK);
  ASSERT_EQ(block.Value().size(), 245u);  // DigestInfo, digest, and 194 bytes of garbage

  // All three digest paths refuse with MALFORMED because bytes follow the digest.
  EXPECT_EQ(publicKey->Verify(forged.data(), 256, data.data(), 8), QEL_E_MALFORMED);
  EXPECT_EQ(publicKey->VerifyDigest(forged.data(), 256, digest.data(), 32, 1), QEL_E_MALFORMED);
  TestOutputString<uint8_t> recovered;
  uint32_t type = 0;
  EXPECT_EQ(publicKey->RecoverDigest(recovered.Record(), &type, forged.data(), 256),
            QEL_E_MALFORMED);

  // Frees every OpenSSL number and the context, then destroys the key through its receiver.
  for (BIGNUM* b : {t, x, y, sq, q, three, cube}) BN_free(b);
  BN_CTX_free(ctx);
  publicKey->Destroy(receiver.Allocator());
}

// Type 2 is SHA-512, so its 64-byte digest and prefix must fit inside the 128-byte block of a
// 1024-bit key.
TEST(RsaKeys, EveryCommonSizeSignsAsOpenSslVerifies) {
  for (int bits : {1024, 1536}) {
    TestRsaKey key(bits, 65537);
    Pair pair(key);
    const Bytes data(1000, 0x42);
    TestOutputString<uint8_t> signature;
    ASSERT_EQ(pair.privateKey->Sign(signature.Record(), data.data(), 1000, 2), QEL_OK);
    Bytes s = Value(signature);
    // Signatures are as long as the modulus: 128 and 192 bytes.
    ASSERT_EQ(s.size(), static_cast<size_t>(bits / 8));
    uint8_t digest[64];
    SHA512(data.data(), data.size(), digest);
    EXPECT_EQ(RSA_verify(NID_sha512, digest, 64, s.data(), static_cast<unsigned>(s.size()), key.rsa), 1);
    EXPECT_EQ(pair.publicKey->Verify(s.data(), static_cast<uint32_t>(s.size()), data.data(), 1000),
              QEL_OK);
  }
}

// Every library-heap allocation of each operation failing in turn: out of memory, nothing
// leaked; and an allocator that refuses gives its own code back from the creating operation.
TEST(CryptoFailures, AllocationSweeps) {
  // A valid signature and ciphertext are made first, so each operation below can run through to
  // success.
  const TestRsaKey& key = Key2048();
  Pair pair(key);
  const Bytes data(100, 0x33);
  TestOutputString<uint8_t> signature;
  ASSERT_EQ(pair.privateKey->Sign(signature.Record(), data.data(), 100, 1), QEL_OK);
  const Bytes s = Value(signature);
  TestOutputString<uint8_t> sealed;
  ASSERT_EQ(pair.publicKey->Encrypt(sealed.Record(), data.data(), 100, 0), QEL_OK);
  const Bytes c = Value(sealed);

  using Operation = Result (*)(Pair&, const Bytes&, const Bytes&, const Bytes&);
  // Captureless lambdas convert to plain function pointers, so the four operations can share one
  // array.
  const Operation operations[] = {
      [](Pair& p, const Bytes& d, const Bytes& sig, const Bytes&) {
        return p.publicKey->Verify(sig.data(), 256, d.data(), 100);
      },
      [](Pair& p, const Bytes&, const Bytes& sig, const Bytes&) {
        TestOutputString<uint8_t> out;
        uint32_t type = 0;
        return p.publicKey->RecoverDigest(out.Record(), &type, sig.data(), 256);
      },
      [](Pair& p, const Bytes&, const Bytes&, const Bytes& ct) {
        TestOutputString<uint8_t> out;
        return p.privateKey->PrivateDecrypt(out.Record(), ct.data(), 256, 0);
      },
      [](Pair& p, const Bytes&, const Bytes& sig, const Bytes&) {
        TestOutputString<uint8_t> out;
        return p.publicKey->PublicDecrypt(out.Record(), sig.data(), 256, 0);
      },
  };
  for (Operation operation : operations) {
    // Fails the n-th library heap allocation for n = 1, 2, and so on. Every run must leave the
    // live block count unchanged, and every failure must be OUT_OF_MEMORY, until n passes the
    // operation's last allocation and it returns a non-negative result.
    for (uint32_t n = 1;; ++n) {
      const int32_t live = QelNtTest_LiveHeapBlocks();
      QelNtTest_FailHeapAllocationAt(n);
      const Result r = operation(pair, data, s, c);
      QelNtTest_FailHeapAllocationAt(0);
      EXPECT_EQ(QelNtTest_LiveHeapBlocks(), live) << n;
      if (r >= 0) break;
      ASSERT_EQ(r, QEL_E_OUT_OF_MEMORY) << n;
    }
  }

  TestReceiver refusing;
  // The receiver's allocator returns this code. Both creators must pass it back unchanged and
  // deliver nothing.
  refusing.allocateResult = static_cast<Result>(0xE0010123u);
  EXPECT_EQ(CreateRsaPublicKey(refusing.Get(), 65537, key.modulus.data(), 256),
            static_cast<Result>(0xE0010123u));
  // Eight key bytes: the first is 1 and the rest are zero.
  const uint8_t bfKey[8] = {1};
  EXPECT_EQ(CreateBlowfishCipher(refusing.Get(), bfKey, 8, CipherDirection::kEncrypt),
            static_cast<Result>(0xE0010123u));
  EXPECT_EQ(refusing.delivered, nullptr);
}

}  // namespace
}  // namespace qel::crypto
