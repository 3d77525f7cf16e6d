// RSA against the openssl command-line tool, both ways: keys made by `openssl genrsa` at test
// time, PKCS #1 v1.5 signatures from `openssl dgst -sign` verified by the library and the
// library's verified by `openssl dgst -verify`, for SHA-1, SHA-256 and SHA-512 and 1024-,
// 2048- and 4096-bit keys; raw encryption round trips with `openssl pkeyutl`.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "crypto/rsa_private_key.h"
#include "crypto/rsa_public_key.h"
#include "rsa_test_keys.h"
#include "test_output_string.h"
#include "test_receiver.h"

namespace qel::crypto {
namespace {

using qel::testing::BigNumBytes;
using qel::testing::Bytes;
using qel::testing::TestOutputString;
using qel::testing::TestReceiver;

// Fixture shared by the suite. Its one-time setup makes a temporary directory holding 1024-, 2048-
// and 4096-bit key pairs, and every test runs the tool inside that directory.
class OpensslTool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without a working tool or a temporary directory, dir_ stays empty and SetUp skips each test
    // instead of failing it.
    if (std::system("openssl version > /dev/null 2>&1") != 0) return;
    char pattern[] = "/tmp/qel-rsa-interop-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    for (int bits : {1024, 2048, 4096}) {
      const std::string b = std::to_string(bits);
      // Each size gets a private key file kN.pem and its public half pN.pem. A failure at any size
      // clears dir_, so every test is skipped.
      if (Shell("openssl genrsa -out k" + b + ".pem " + b) != 0 ||
          Shell("openssl rsa -in k" + b + ".pem -pubout -out p" + b + ".pem") != 0)
        dir_.clear();
    }
  }
  static void TearDownTestSuite() {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  void SetUp() override {
    if (dir_.empty()) GTEST_SKIP() << "the openssl tool is not available";
  }

  // Runs the command inside dir_ with stderr discarded. It returns std::system's status, which is
  // 0 when the command succeeded.
  static int Shell(const std::string& command) {
    return std::system(("cd '" + dir_ + "' && " + command + " 2>/dev/null").c_str());
  }
  static void Write(const std::string& name, const Bytes& data) {
    std::ofstream(dir_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  // Reads the whole file as bytes. A file that cannot be opened yields an empty vector.
  static Bytes Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The library's two key objects for the PEM key of `bits` bits.
  struct Keys {
    TestReceiver publicReceiver, privateReceiver;
    RsaPublicKeyInterface* publicKey = nullptr;
    RsaPrivateKeyInterface* privateKey = nullptr;
    ~Keys() {
      if (publicKey) publicKey->Destroy(publicReceiver.Allocator());
      if (privateKey) privateKey->Destroy(privateReceiver.Allocator());
    }
  };
  // Reads the PEM private key with OpenSSL, takes n, e and d as bytes, and builds both library
  // keys from them. A failing ASSERT returns early and leaves unset pointers null.
  static void Load(int bits, Keys& keys) {
    FILE* f = std::fopen((dir_ + "/k" + std::to_string(bits) + ".pem").c_str(), "r");
    ASSERT_NE(f, nullptr);
    EVP_PKEY* pkey = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    ASSERT_NE(pkey, nullptr);
    // get1 takes its own reference to the RSA object, which is why it is freed along with the
    // EVP_PKEY.
    RSA* rsa = EVP_PKEY_get1_RSA(pkey);
    const BIGNUM *n = nullptr, *e = nullptr, *d = nullptr;
    RSA_get0_key(rsa, &n, &e, &d);
    Bytes nb = BigNumBytes(n), eb = BigNumBytes(e), db = BigNumBytes(d);
    ASSERT_EQ(CreateRsaPublicKeyFromBytes(keys.publicReceiver.Get(), eb.data(),
                                          static_cast<uint32_t>(eb.size()), nb.data(),
                                          static_cast<uint32_t>(nb.size())),
              QEL_OK);
    ASSERT_EQ(CreateRsaPrivateKey(keys.privateReceiver.Get(), db.data(),
                                  static_cast<uint32_t>(db.size()), nb.data(),
                                  static_cast<uint32_t>(nb.size())),
              QEL_OK);
    keys.publicKey = keys.publicReceiver.Object<RsaPublicKeyInterface>();
    keys.privateKey = keys.privateReceiver.Object<RsaPrivateKeyInterface>();
    RSA_free(rsa);
    EVP_PKEY_free(pkey);
  }

  // Set only by the suite setup and read by every test and helper.
  static std::string dir_;
};
std::string OpensslTool::dir_;

Bytes Value(TestOutputString<uint8_t>& out) {
  auto v = out.Value();
  return Bytes(v.begin(), v.end());
}

TEST_F(OpensslTool, SignaturesVerifyBothWays) {
  Bytes data(5000);
  // A fixed 5000-byte pattern. The tampered copy differs from it in a single bit at offset 4321.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
  Write("data", data);
  Bytes tampered = data;
  tampered[4321] ^= 4;
  const struct {
    const char* name;
    uint32_t type;
  } digests[] = {{"sha1", 0}, {"sha256", 1}, {"sha512", 2}};
  for (int bits : {1024, 2048, 4096}) {
    Keys keys;
    Load(bits, keys);
    const std::string b = std::to_string(bits);
    for (const auto& digest : digests) {
      const std::string what = b + "/" + digest.name;
      // The tool signs with the private key file. The library must accept this signature on the
      // data and report a mismatch on the tampered copy.
      ASSERT_EQ(Shell(std::string("openssl dgst -") + digest.name + " -sign k" + b +
                      ".pem -out theirs data"),
                0);
      Bytes theirs = Read("theirs");
      EXPECT_EQ(keys.publicKey->Verify(theirs.data(), static_cast<uint32_t>(theirs.size()),
                                       data.data(), static_cast<uint32_t>(data.size())),
                QEL_OK)
          << what;
      EXPECT_EQ(keys.publicKey->Verify(theirs.data(), static_cast<uint32_t>(theirs.size()),
                                       tampered.data(), static_cast<uint32_t>(tampered.size())),
                QEL_W_SIGNATURE_MISMATCH)
          << what;

      TestOutputString<uint8_t> ours;
      // The library's own signature is written to a file so the tool can check it against the
      // public key file.
      ASSERT_EQ(keys.privateKey->Sign(ours.Record(), data.data(),
                                      static_cast<uint32_t>(data.size()), digest.type),
                QEL_OK);
      Write("ours", Value(ours));
      EXPECT_EQ(Shell(std::string("openssl dgst -") + digest.name + " -verify p" + b +
                      ".pem -signature ours data > /dev/null"),
                0)
          << what;
      EXPECT_EQ(Value(ours), theirs) << what;  // deterministic padding: the same bytes
    }
  }
}

TEST_F(OpensslTool, RawRoundTripsWithPkeyutl) {
  for (int bits : {1024, 2048, 4096}) {
    Keys keys;
    Load(bits, keys);
    const std::string b = std::to_string(bits);
    const uint32_t size = keys.publicKey->GetSize();
    // PKCS #1 v1.5 encryption padding takes 11 bytes, so this is the longest message each key can
    // carry, for example 245 bytes for a 2048-bit key.
    Bytes message(size - 11);
    // Byte values count down from 255 and wrap past zero for the longer messages.
    for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(255 - i);
    Write("message", message);
    const std::string pkcs1 = " -pkeyopt rsa_padding_mode:pkcs1";

    // Library encrypts with the public key, openssl decrypts.
    TestOutputString<uint8_t> out;
    // The tool is told to use PKCS #1 v1.5 padding, so this also shows the library writes that
    // padding.
    ASSERT_EQ(keys.publicKey->Encrypt(out.Record(), message.data(), size - 11, 0), QEL_OK);
    Write("sealed", Value(out));
    ASSERT_EQ(Shell("openssl pkeyutl -decrypt -inkey k" + b + ".pem" + pkcs1 +
                    " -in sealed -out opened"),
              0);
    EXPECT_EQ(Read("opened"), message) << b;

    // openssl encrypts, library decrypts.
    ASSERT_EQ(Shell("openssl pkeyutl -encrypt -pubin -inkey p" + b + ".pem" + pkcs1 +
                    " -in message -out sealed2"),
              0);
    Bytes sealed2 = Read("sealed2");
    TestOutputString<uint8_t> opened;
    ASSERT_EQ(keys.privateKey->PrivateDecrypt(opened.Record(), sealed2.data(),
                                              static_cast<uint32_t>(sealed2.size()), 0),
              QEL_OK);
    EXPECT_EQ(Value(opened), message) << b;

    // Library's private-key block, recovered by openssl; and openssl's, by the library.
    ASSERT_EQ(keys.privateKey->PrivateEncrypt(out.Record(), message.data(), 40, 0), QEL_OK);
    Write("signedraw", Value(out));
    ASSERT_EQ(Shell("openssl pkeyutl -verifyrecover -pubin -inkey p" + b + ".pem" + pkcs1 +
                    " -in signedraw -out recovered"),
              0);
    EXPECT_EQ(Read("recovered"), Bytes(message.begin(), message.begin() + 40)) << b;
    // (the tool signs at most 64 bytes: it takes longer input for a mistake)
    Write("short", Bytes(message.begin(), message.begin() + 64));
    ASSERT_EQ(Shell("openssl pkeyutl -sign -inkey k" + b + ".pem" + pkcs1 +
                    " -in short -out signedraw2"),
              0);
    Bytes signedRaw2 = Read("signedraw2");
    // PublicDecrypt strips the padding from the tool's raw signature and must hand back the 64
    // signed bytes.
    ASSERT_EQ(keys.publicKey->PublicDecrypt(opened.Record(), signedRaw2.data(),
                                            static_cast<uint32_t>(signedRaw2.size()), 0),
              QEL_OK);
    EXPECT_EQ(Value(opened), Bytes(message.begin(), message.begin() + 64)) << b;
  }
}

}  // namespace
}  // namespace qel::crypto
