/* Blowfish ciphers and RSA keys through root slots 5 to 9 and every slot of interfaces 10,
 * 11 and 12, through qel.h only, against the real libqel.so. */
#include <qel/qel.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "out_bytes.h"
#include "rsa_fixture.h"

/* Set by Deliver to the last object a create call handed over; Receiver clears it so a refused
   call leaves it null. */
static void* gDelivered;
static Result Deliver(void* object, void* context) {
  (void)context;
  gDelivered = object;
  return QEL_OK;
}
static const ReceiverTable kReceiverTable = {1, Deliver};

/* The receiver's allocator: counts live blocks so Destroy can be seen to give memory back. */
static int gLive;
/* Allocation and release both go through this table, so gLive counts blocks still held by the
   library. */
static Result Allocate(void** memory, uint32_t size, void* context) {
  (void)context;
  *memory = malloc(size);
  if (*memory == NULL) return QEL_E_OUT_OF_MEMORY;
  ++gLive;
  return QEL_OK;
}
static void Free(void* memory, void* context) {
  (void)context;
  --gLive;
  free(memory);
}
/* Slot order is version, free, then allocate. */
static const AllocatorTable kAllocatorTable = {1, Free, Allocate};

/* The version is the interface version requested; in these tests version 2 is refused with
   QEL_E_NOT_SUPPORTED and version 1 is accepted. */
static ObjectReceiver Receiver(uint32_t version) {
  ObjectReceiver r = {&kReceiverTable, NULL, version, {&kAllocatorTable, NULL}};
  gDelivered = NULL;
  return r;
}

static void TestBlowfish(QelRootObject* root) {
  static const uint8_t kZeroKey[8] = {0};
  ObjectReceiver r = Receiver(2);
  CHECK_EQ_HEX(root->table->CreateBlowfishEncryptor(root, &r, kZeroKey, 8), QEL_E_NOT_SUPPORTED);
  r = Receiver(1);
  /* Key lengths of 3 and 57 bytes lie just outside Blowfish's 4 to 56 byte range and are refused. */
  CHECK_EQ_HEX(root->table->CreateBlowfishEncryptor(root, &r, kZeroKey, 3), QEL_E_NOT_SUPPORTED);
  CHECK_EQ_HEX(root->table->CreateBlowfishDecryptor(root, &r, kZeroKey, 57), QEL_E_NOT_SUPPORTED);
  /* Refused calls must neither deliver an object nor leave memory allocated. */
  CHECK(gDelivered == NULL && gLive == 0);

  CHECK_EQ_HEX(root->table->CreateBlowfishEncryptor(root, &r, kZeroKey, 8), QEL_OK);
  QelBlowfishCipher* enc = (QelBlowfishCipher*)gDelivered;
  CHECK_EQ_HEX(root->table->CreateBlowfishDecryptor(root, &r, kZeroKey, 8), QEL_OK);
  QelBlowfishCipher* dec = (QelBlowfishCipher*)gDelivered;
  /* One allocator block per cipher. */
  CHECK(enc != NULL && dec != NULL && gLive == 2);
  if (enc == NULL || dec == NULL) return;

  uint32_t max = 0;
  /* Cast returns the same object for version 1 and reports through max the highest version it
     supports; version 2 gives null. */
  CHECK(enc->table->Cast(enc, QEL_IID_BLOWFISH_CIPHER, 1, &max) == enc);
  CHECK_EQ_HEX(max, 1);
  CHECK(enc->table->Cast(enc, QEL_IID_BLOWFISH_CIPHER, 2, NULL) == NULL);
  CHECK_EQ_HEX(enc->table->IsBlockCipher(enc), 1);
  CHECK_EQ_HEX(enc->table->GetBlockSize(enc), 8);

  /* The all-zero published vector 4EF99745 6198DD78, each half little-endian. */
  static const uint8_t kZeroBlock[16] = {0};
  static const uint8_t kExpected[8] = {0x45, 0x97, 0xF9, 0x4E, 0x78, 0xDD, 0x98, 0x61};
  QelMutableStringRefBase2 out = OutBytes(), back = OutBytes();
  CHECK_EQ_HEX(enc->table->Process(enc, &out, kZeroBlock, 16), QEL_OK);
  CHECK_EQ_HEX(out.length, 16);
  CHECK(memcmp(out.characters, kExpected, 8) == 0);
  /* The input is two identical zero blocks enciphered separately, so both output halves equal the
     same vector. */
  CHECK(memcmp((uint8_t*)out.characters + 8, kExpected, 8) == 0);
  /* 12 bytes is not a whole number of 8-byte blocks. */
  CHECK_EQ_HEX(enc->table->Process(enc, &out, kZeroBlock, 12), QEL_E_INVALID_ARGUMENT);
  CHECK_EQ_HEX(dec->table->Process(dec, &back, (const uint8_t*)out.characters, 16), QEL_OK);
  CHECK(back.length == 16 && memcmp(back.characters, kZeroBlock, 16) == 0);
  /* In place: the input is the record's own buffer. */
  CHECK_EQ_HEX(dec->table->Process(dec, &out, (const uint8_t*)out.characters, 16), QEL_OK);
  CHECK(out.length == 16 && memcmp(out.characters, kZeroBlock, 16) == 0);

  static const uint8_t kThree[3] = {'x', 'y', 'z'};
  /* ProcessFinal refuses a full 8-byte block but accepts 3 bytes, which it pads with zeros to one
     block, as kPadded shows after decryption. */
  CHECK_EQ_HEX(enc->table->ProcessFinal(enc, &out, kThree, 8), QEL_E_INVALID_ARGUMENT);
  CHECK_EQ_HEX(enc->table->ProcessFinal(enc, &out, kThree, 3), QEL_OK);
  CHECK_EQ_HEX(out.length, 8);
  CHECK_EQ_HEX(dec->table->ProcessFinal(dec, &back, kThree, 0), QEL_OK); /* leaves back alone */
  /* Still 16 from the earlier decryption. */
  CHECK_EQ_HEX(back.length, 16);
  CHECK_EQ_HEX(dec->table->Process(dec, &back, (const uint8_t*)out.characters, 8), QEL_OK);
  static const uint8_t kPadded[8] = {'x', 'y', 'z', 0, 0, 0, 0, 0};
  CHECK(back.length == 8 && memcmp(back.characters, kPadded, 8) == 0);
  OutFree(&out);
  OutFree(&back);

  /* Destroy frees through the receiver's allocator, bringing gLive back to zero. */
  enc->table->Destroy(enc, &r.allocator);
  dec->table->Destroy(dec, &r.allocator);
  CHECK_EQ_HEX(gLive, 0);
}

/* Serves as the expected recovered digest and as the pre-hashed input to VerifyDigest and
   SignDigest. */
static const uint8_t kSha256OfAbc[32] = {
    0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
    0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};

static void TestRsa(QelRootObject* root) {
  static const uint8_t kExponent[3] = {0x01, 0x00, 0x01};
  static const uint8_t kOne[1] = {1};
  const uint32_t n = sizeof kTestModulus;
  ObjectReceiver r = Receiver(2);
  CHECK_EQ_HEX(root->table->CreateRsaPublicKey(root, &r, 65537, kTestModulus, n),
               QEL_E_NOT_SUPPORTED);
  CHECK_EQ_HEX(root->table->CreateRsaPrivateKey(root, &r, kTestPrivateExponent,
                                                sizeof kTestPrivateExponent, kTestModulus, n),
               QEL_E_NOT_SUPPORTED);
  r = Receiver(1);
  /* Each call here breaks one input: an exponent of 1 in byte and integer form, an empty modulus,
     and an empty private exponent. */
  CHECK_EQ_HEX(root->table->CreateRsaPublicKeyFromBytes(root, &r, kOne, 1, kTestModulus, n),
               QEL_E_INVALID_ARGUMENT);
  CHECK_EQ_HEX(root->table->CreateRsaPublicKey(root, &r, 1, kTestModulus, n),
               QEL_E_INVALID_ARGUMENT);
  CHECK_EQ_HEX(root->table->CreateRsaPublicKey(root, &r, 65537, kTestModulus, 0),
               QEL_E_INVALID_ARGUMENT);
  CHECK_EQ_HEX(root->table->CreateRsaPrivateKey(root, &r, kTestPrivateExponent, 0, kTestModulus, n),
               QEL_E_INVALID_ARGUMENT);
  CHECK(gDelivered == NULL && gLive == 0);

  CHECK_EQ_HEX(root->table->CreateRsaPublicKeyFromBytes(root, &r, kExponent, 3, kTestModulus, n),
               QEL_OK);
  /* Verifying the same signature below shows the byte-form exponent builds the same public key. */
  QelRsaPublicKey* fromBytes = (QelRsaPublicKey*)gDelivered;
  CHECK_EQ_HEX(root->table->CreateRsaPublicKey(root, &r, TEST_PUBLIC_EXPONENT, kTestModulus, n),
               QEL_OK);
  QelRsaPublicKey* pub = (QelRsaPublicKey*)gDelivered;
  CHECK_EQ_HEX(root->table->CreateRsaPrivateKey(root, &r, kTestPrivateExponent,
                                                sizeof kTestPrivateExponent, kTestModulus, n),
               QEL_OK);
  QelRsaPrivateKey* priv = (QelRsaPrivateKey*)gDelivered;
  CHECK(fromBytes && pub && priv && gLive == 3);
  if (!fromBytes || !pub || !priv) return;

  CHECK(pub->table->Cast(pub, QEL_IID_RSA_PUBLIC_KEY, 1, NULL) == pub);
  CHECK(priv->table->Cast(priv, QEL_IID_RSA_PRIVATE_KEY, 1, NULL) == priv);
  /* A private key does not cast to the public-key interface. */
  CHECK(priv->table->Cast(priv, QEL_IID_RSA_PUBLIC_KEY, 1, NULL) == NULL);
  /* 128 bytes, the length of every signature and ciphertext used below. */
  CHECK_EQ_HEX(pub->table->GetSize(pub), 128);
  CHECK_EQ_HEX(priv->table->GetSize(priv), 128);

  /* OpenSSL's signature verifies; the library's own equals it (PKCS #1 v1.5 is deterministic). */
  const uint8_t* abc = (const uint8_t*)"abc";
  CHECK_EQ_HEX(pub->table->Verify(pub, kOpensslSignatureOfAbc, 128, abc, 3), QEL_OK);
  CHECK_EQ_HEX(fromBytes->table->Verify(fromBytes, kOpensslSignatureOfAbc, 128, abc, 3), QEL_OK);
  CHECK_EQ_HEX(pub->table->Verify(pub, kOpensslSignatureOfAbc, 128, (const uint8_t*)"abd", 3),
               QEL_W_SIGNATURE_MISMATCH);
  CHECK_EQ_HEX(pub->table->VerifyDigest(pub, kOpensslSignatureOfAbc, 128, kSha256OfAbc, 32,
                                        QEL_DIGEST_SHA256),
               QEL_OK);
  CHECK_EQ_HEX(pub->table->VerifyDigest(pub, kOpensslSignatureOfAbc, 128, kSha256OfAbc, 20,
                                        QEL_DIGEST_SHA1),
               QEL_E_INVALID_ARGUMENT);
  QelMutableStringRefBase2 out = OutBytes(), back = OutBytes();
  /* 99 is a sentinel, so the check proves RecoverDigest wrote the type. */
  uint32_t type = 99;
  CHECK_EQ_HEX(pub->table->RecoverDigest(pub, &out, &type, kOpensslSignatureOfAbc, 128), QEL_OK);
  CHECK_EQ_HEX(type, QEL_DIGEST_SHA256);
  CHECK(out.length == 32 && memcmp(out.characters, kSha256OfAbc, 32) == 0);

  CHECK_EQ_HEX(priv->table->Sign(priv, &out, abc, 3, QEL_DIGEST_SHA256), QEL_OK);
  CHECK(out.length == 128 && memcmp(out.characters, kOpensslSignatureOfAbc, 128) == 0);
  /* Digest type 3 is refused; the loop below shows types 0 to 2 each sign and verify. */
  CHECK_EQ_HEX(priv->table->Sign(priv, &out, abc, 3, 3), QEL_E_BAD_OPTION);
  CHECK_EQ_HEX(priv->table->SignDigest(priv, &out, kSha256OfAbc, 32, QEL_DIGEST_SHA256), QEL_OK);
  CHECK(out.length == 128 && memcmp(out.characters, kOpensslSignatureOfAbc, 128) == 0);
  CHECK_EQ_HEX(priv->table->SignDigest(priv, &out, kSha256OfAbc, 31, QEL_DIGEST_SHA256),
               QEL_E_INVALID_ARGUMENT);
  for (uint32_t t = 0; t < 3; ++t) {
    CHECK_EQ_HEX(priv->table->Sign(priv, &out, abc, 3, t), QEL_OK);
    CHECK_EQ_HEX(pub->table->Verify(pub, (const uint8_t*)out.characters, out.length, abc, 3), QEL_OK);
  }

  /* Raw operations: 117 bytes at most for 128-byte keys, decryption needs exactly 128. */
  static const uint8_t kMessage[118] = {1, 2, 3, 4, 5};
  /* 118 bytes is one over the 117-byte limit, and option 1 is refused for encryption. */
  CHECK_EQ_HEX(pub->table->Encrypt(pub, &out, kMessage, 118, 0), QEL_E_INVALID_ARGUMENT);
  CHECK_EQ_HEX(pub->table->Encrypt(pub, &out, kMessage, 117, 1), QEL_E_BAD_OPTION);
  CHECK_EQ_HEX(pub->table->Encrypt(pub, &out, kMessage, 117, 0), QEL_OK);
  CHECK_EQ_HEX(out.length, 128);
  /* Decryption input must be exactly 128 bytes; 127 is refused. */
  CHECK_EQ_HEX(priv->table->PrivateDecrypt(priv, &back, (const uint8_t*)out.characters, 127, 0),
               QEL_E_INVALID_ARGUMENT);
  CHECK_EQ_HEX(priv->table->PrivateDecrypt(priv, &back, (const uint8_t*)out.characters, 128, 0),
               QEL_OK);
  CHECK(back.length == 117 && memcmp(back.characters, kMessage, 117) == 0);
  CHECK_EQ_HEX(priv->table->PrivateEncrypt(priv, &out, kMessage, 118, 0), QEL_E_INVALID_ARGUMENT);
  /* The private-key direction takes the same 117-byte bound; 5 bytes round-trip through
     PublicDecrypt. */
  CHECK_EQ_HEX(priv->table->PrivateEncrypt(priv, &out, kMessage, 5, 0), QEL_OK);
  CHECK_EQ_HEX(pub->table->PublicDecrypt(pub, &back, (const uint8_t*)out.characters, 128, 0),
               QEL_OK);
  CHECK(back.length == 5 && memcmp(back.characters, kMessage, 5) == 0);
  /* A bare value with no DigestInfo is no signature. */
  CHECK_EQ_HEX(pub->table->RecoverDigest(pub, &back, &type, (const uint8_t*)out.characters, 128),
               QEL_E_BAD_OPTION);
  OutFree(&out);
  OutFree(&back);

  fromBytes->table->Destroy(fromBytes, &r.allocator);
  pub->table->Destroy(pub, &r.allocator);
  priv->table->Destroy(priv, &r.allocator);
  CHECK_EQ_HEX(gLive, 0);
}

int main(void) {
  CHECK_EQ_HEX(QelModuleInit(), QEL_OK);
  QelClassId id = QEL_CLASS_ID_EXACT;
  QelRootObject* root = NULL;
  CHECK_EQ_HEX(GetQelObject(id, &root), QEL_OK);
  if (root != NULL) {
    TestBlowfish(root);
    TestRsa(root);
    /* Release returns the remaining reference count, expected to be zero here. */
    CHECK_EQ_HEX(root->table->Release(root), 0);
  }
  CHECK_EQ_HEX(QelModuleFinish(), QEL_OK);
  return CheckSummary("abi crypto");
}
