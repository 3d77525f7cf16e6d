/* qel_crypto.h -- part of qel.h: digests, RSA keys and the Blowfish cipher (interfaces 10, 11, 12).
 * Include qel.h, not this file.
 *
 * All three are plain interfaces (Cast at slot 0, Destroy(allocator) at slot 1) created by the
 * root object: the ciphers by slots 5 and 6, the public keys by slots 7 and 8, the private key
 * by slot 9, all through the receiver's allocator; pass that allocator to Destroy. Outputs are
 * written into an output-string record with 8-bit elements. */
#ifndef QEL_QEL_CRYPTO_H
#define QEL_QEL_CRYPTO_H

/* Digest types of Sign, SignDigest, VerifyDigest and RecoverDigest. */
enum QelDigestType {
  QEL_DIGEST_SHA1 = 0,   /* 20 bytes */
  QEL_DIGEST_SHA256 = 1, /* 32 bytes */
  QEL_DIGEST_SHA512 = 2  /* 64 bytes */
};

/* ---------------------------------------------------------------- BlowfishCipher, interface 10
 * ECB over 8-byte blocks whose two halves are little-endian 32-bit words; the direction is
 * fixed at creation. Keys are 4 to 56 bytes. */
typedef struct QelBlowfishCipher QelBlowfishCipher;
#define QEL_BLOWFISH_CIPHER_MAX_VERSION 1u
enum QelBlowfishCipherSlot {
  QEL_BLOWFISH_SLOT_DESTROY = 1,
  QEL_BLOWFISH_SLOT_PROCESS = 2,
  QEL_BLOWFISH_SLOT_PROCESS_FINAL = 3,
  QEL_BLOWFISH_SLOT_IS_BLOCK_CIPHER = 4,
  QEL_BLOWFISH_SLOT_GET_BLOCK_SIZE = 5
};
typedef void (*QelBlowfishDestroyFn)(QelBlowfishCipher* self, const ObjectAllocator* allocator);
/* `length` a multiple of 8 (else 0xE0010002); `out` is resized to `length` and every block
 * processed. `data` may be out's own buffer. */
typedef Result (*QelBlowfishProcessFn)(QelBlowfishCipher* self, QelMutableStringRefBase2* out,
                                       const uint8_t* data, uint32_t length);
/* `length` at most 7 (else 0xE0010002); 0 leaves `out` alone; otherwise `out` becomes one
 * block: the bytes followed by zeros, processed. */
typedef Result (*QelBlowfishProcessFinalFn)(QelBlowfishCipher* self,
                                            QelMutableStringRefBase2* out, const uint8_t* data,
                                            uint32_t length);
/* Always 1. */
typedef uint8_t (*QelBlowfishIsBlockCipherFn)(QelBlowfishCipher* self);
/* Always 8. */
typedef uint32_t (*QelBlowfishGetBlockSizeFn)(QelBlowfishCipher* self);
typedef struct QelBlowfishCipherTable {
  QEL_CAST_SLOT(QelBlowfishCipher);        /* 0 */
  QelBlowfishDestroyFn Destroy;            /* 1 */
  QelBlowfishProcessFn Process;            /* 2 */
  QelBlowfishProcessFinalFn ProcessFinal;  /* 3 */
  QelBlowfishIsBlockCipherFn IsBlockCipher;/* 4 */
  QelBlowfishGetBlockSizeFn GetBlockSize;  /* 5 */
} QelBlowfishCipherTable;
struct QelBlowfishCipher {
  const QelBlowfishCipherTable* table;
};
QEL_SIZE_IS(QelBlowfishCipherTable, 6 * 4);
QEL_OFFSET_IS(QelBlowfishCipherTable, Process, QEL_BLOWFISH_SLOT_PROCESS * 4);
QEL_OFFSET_IS(QelBlowfishCipherTable, GetBlockSize, QEL_BLOWFISH_SLOT_GET_BLOCK_SIZE * 4);

/* ---------------------------------------------------------------- RsaPublicKey, interface 11
 * PKCS #1 v1.5 with the public exponent. Creation refuses an empty component, a public
 * exponent below 3 or even, and a modulus below 512 bits (0xE0010002). */
typedef struct QelRsaPublicKey QelRsaPublicKey;
#define QEL_RSA_PUBLIC_KEY_MAX_VERSION 1u
enum QelRsaPublicKeySlot {
  QEL_RSA_PUBLIC_SLOT_DESTROY = 1,
  QEL_RSA_PUBLIC_SLOT_GET_SIZE = 2,
  QEL_RSA_PUBLIC_SLOT_ENCRYPT = 3,
  QEL_RSA_PUBLIC_SLOT_VERIFY = 4,
  QEL_RSA_PUBLIC_SLOT_VERIFY_DIGEST = 5,
  QEL_RSA_PUBLIC_SLOT_RECOVER_DIGEST = 6,
  QEL_RSA_PUBLIC_SLOT_PUBLIC_DECRYPT = 7
};
typedef void (*QelRsaPublicDestroyFn)(QelRsaPublicKey* self, const ObjectAllocator* allocator);
/* The modulus size in bytes. */
typedef uint32_t (*QelRsaPublicGetSizeFn)(QelRsaPublicKey* self);
/* reserved != 0: 0xE0010048; length above size - 11: 0xE0010002; out gets size bytes. */
typedef Result (*QelRsaPublicEncryptFn)(QelRsaPublicKey* self, QelMutableStringRefBase2* out,
                                        const uint8_t* data, uint32_t length, uint32_t reserved);
/* 0 when the signature is over the data's digest; QEL_W_SIGNATURE_MISMATCH when not. */
typedef Result (*QelRsaPublicVerifyFn)(QelRsaPublicKey* self, const uint8_t* signature,
                                       uint32_t signatureLength, const uint8_t* data,
                                       uint32_t dataLength);
/* 0 when the signature carries `digest` of type `type`; 0xE0010002 when type or length
 * differ; QEL_W_SIGNATURE_MISMATCH when the bytes differ. */
typedef Result (*QelRsaPublicVerifyDigestFn)(QelRsaPublicKey* self, const uint8_t* signature,
                                             uint32_t signatureLength, const uint8_t* digest,
                                             uint32_t digestLength, uint32_t type);
/* Writes the digest the signature carries to `digest` and its type to *type. */
typedef Result (*QelRsaPublicRecoverDigestFn)(QelRsaPublicKey* self,
                                              QelMutableStringRefBase2* digest, uint32_t* type,
                                              const uint8_t* signature,
                                              uint32_t signatureLength);
/* length must equal the size (else 0xE0010002); out gets the unpadded block. */
typedef Result (*QelRsaPublicDecryptFn)(QelRsaPublicKey* self, QelMutableStringRefBase2* out,
                                        const uint8_t* data, uint32_t length, uint32_t reserved);
typedef struct QelRsaPublicKeyTable {
  QEL_CAST_SLOT(QelRsaPublicKey);           /* 0 */
  QelRsaPublicDestroyFn Destroy;            /* 1 */
  QelRsaPublicGetSizeFn GetSize;            /* 2 */
  QelRsaPublicEncryptFn Encrypt;            /* 3 */
  QelRsaPublicVerifyFn Verify;              /* 4 */
  QelRsaPublicVerifyDigestFn VerifyDigest;  /* 5 */
  QelRsaPublicRecoverDigestFn RecoverDigest;/* 6 */
  QelRsaPublicDecryptFn PublicDecrypt;      /* 7 */
} QelRsaPublicKeyTable;
struct QelRsaPublicKey {
  const QelRsaPublicKeyTable* table;
};
QEL_SIZE_IS(QelRsaPublicKeyTable, 8 * 4);
QEL_OFFSET_IS(QelRsaPublicKeyTable, Encrypt, QEL_RSA_PUBLIC_SLOT_ENCRYPT * 4);
QEL_OFFSET_IS(QelRsaPublicKeyTable, PublicDecrypt, QEL_RSA_PUBLIC_SLOT_PUBLIC_DECRYPT * 4);

/* ---------------------------------------------------------------- RsaPrivateKey, interface 12
 * PKCS #1 v1.5 with the private exponent only (no public exponent, no blinding). Creation
 * refuses an empty component and a modulus below 512 bits (0xE0010002). */
typedef struct QelRsaPrivateKey QelRsaPrivateKey;
#define QEL_RSA_PRIVATE_KEY_MAX_VERSION 1u
enum QelRsaPrivateKeySlot {
  QEL_RSA_PRIVATE_SLOT_DESTROY = 1,
  QEL_RSA_PRIVATE_SLOT_GET_SIZE = 2,
  QEL_RSA_PRIVATE_SLOT_PRIVATE_DECRYPT = 3,
  QEL_RSA_PRIVATE_SLOT_SIGN = 4,
  QEL_RSA_PRIVATE_SLOT_SIGN_DIGEST = 5,
  QEL_RSA_PRIVATE_SLOT_PRIVATE_ENCRYPT = 6
};
typedef void (*QelRsaPrivateDestroyFn)(QelRsaPrivateKey* self, const ObjectAllocator* allocator);
typedef uint32_t (*QelRsaPrivateGetSizeFn)(QelRsaPrivateKey* self);
/* length must equal the size (else 0xE0010002); out gets the unpadded message. */
typedef Result (*QelRsaPrivateDecryptFn)(QelRsaPrivateKey* self, QelMutableStringRefBase2* out,
                                         const uint8_t* data, uint32_t length, uint32_t reserved);
/* Hashes the data with `type` and signs the digest; out gets size bytes. */
typedef Result (*QelRsaPrivateSignFn)(QelRsaPrivateKey* self, QelMutableStringRefBase2* out,
                                      const uint8_t* data, uint32_t length, uint32_t type);
/* `length` must be the digest size of `type` (else 0xE0010002); unknown type 0xE0010048. */
typedef Result (*QelRsaPrivateSignDigestFn)(QelRsaPrivateKey* self, QelMutableStringRefBase2* out,
                                            const uint8_t* digest, uint32_t length,
                                            uint32_t type);
/* length above size - 11: 0xE0010002; out gets size bytes. */
typedef Result (*QelRsaPrivateEncryptFn)(QelRsaPrivateKey* self, QelMutableStringRefBase2* out,
                                         const uint8_t* data, uint32_t length, uint32_t reserved);
typedef struct QelRsaPrivateKeyTable {
  QEL_CAST_SLOT(QelRsaPrivateKey);           /* 0 */
  QelRsaPrivateDestroyFn Destroy;            /* 1 */
  QelRsaPrivateGetSizeFn GetSize;            /* 2 */
  QelRsaPrivateDecryptFn PrivateDecrypt;     /* 3 */
  QelRsaPrivateSignFn Sign;                  /* 4 */
  QelRsaPrivateSignDigestFn SignDigest;      /* 5 */
  QelRsaPrivateEncryptFn PrivateEncrypt;     /* 6 */
} QelRsaPrivateKeyTable;
struct QelRsaPrivateKey {
  const QelRsaPrivateKeyTable* table;
};
QEL_SIZE_IS(QelRsaPrivateKeyTable, 7 * 4);
QEL_OFFSET_IS(QelRsaPrivateKeyTable, Sign, QEL_RSA_PRIVATE_SLOT_SIGN * 4);
QEL_OFFSET_IS(QelRsaPrivateKeyTable, PrivateEncrypt, QEL_RSA_PRIVATE_SLOT_PRIVATE_ENCRYPT * 4);

#endif /* QEL_QEL_CRYPTO_H */
