/* The digest, signature, regular-expression and cipher commands of the command-line host:
 * qel hash, sign, verify, regex and blowfish. Everything runs through the library's root
 * object; the host itself only reads files, reads PEM keys (with OpenSSL, into the key
 * components the library takes) and prints. */
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "host.h"

/* ---------------------------------------------------------------- shared pieces */

static Result DeliverTo(void* object, void* context) {
  *(void**)context = object;
  return QEL_OK;
}
/* The receiver function stores the delivered object pointer into the slot passed as context;
   ReceiverInto wraps it so that each Create call fills a local pointer. */
static const ReceiverTable kDeliverTo = {1, DeliverTo};
/* Passed to every Destroy call in this file. */
static const ObjectAllocator kHeap = {NULL, NULL};

static ObjectReceiver ReceiverInto(void** slot) {
  ObjectReceiver r = {&kDeliverTo, slot, 1, {NULL, NULL}};
  return r;
}

/* realloc keeps one byte beyond the length; on failure the old block stays in the pair, so callers
   free out.characters on every path. */
static Result GrowBytes(QelStringPair* pair, uint32_t length, void* context) {
  (void)context;
  void* grown = realloc(pair->characters, (size_t)length + 1);
  if (grown == NULL) return QEL_E_OUT_OF_MEMORY;
  pair->characters = grown;
  pair->length = length;
  return QEL_OK;
}
/* Capacity hints are ignored; all growth happens in GrowBytes. */
static Result ReserveNothing(QelStringPair* pair, uint32_t capacity, void* context) {
  (void)pair;
  (void)capacity;
  (void)context;
  return QEL_OK;
}
/* Output records start with NULL characters, which realloc accepts like malloc, and callers
   release them with free(). */
static const QelMutableStringTable kBytesTable = {1, GrowBytes, ReserveNothing, NULL, NULL};

/* Reads a whole file ("-" is standard input). NULL and a message on failure. */
static uint8_t* ReadAll(const char* path, uint32_t* length) {
  FILE* f = strcmp(path, "-") == 0 ? stdin : fopen(path, "rb");
  if (f == NULL) {
    perror(path);
    return NULL;
  }
  /* The buffer starts at 64 KiB and doubles each time a read fills it. */
  size_t size = 0, capacity = 1 << 16;
  uint8_t* data = malloc(capacity);
  for (;;) {
    if (data == NULL) break;
    size_t got = fread(data + size, 1, capacity - size, f);
    size += got;
    /* Only a read of zero bytes (end of file or an error) ends the loop; a short read just tries
       again. */
    if (got == 0) break;
    if (size == capacity) {
      /* The check runs only when the buffer is full: a file reaching 2^31 bytes fills the
         2^31-byte buffer and is refused here, so the size always fits the uint32_t length. */
      if (capacity > 0x7FFFFFFF) {
        free(data);
        data = NULL;
        break;
      }
      capacity *= 2;
      uint8_t* grown = realloc(data, capacity);
      /* On realloc failure the old block is freed and data becomes NULL, which ends the loop at
         its top and prints the message below. */
      if (grown == NULL) free(data);
      data = grown;
    }
  }
  /* Standard input is left open. */
  if (f != stdin) fclose(f);
  if (data == NULL) fprintf(stderr, "qel: %s: too large or out of memory\n", path);
  *length = (uint32_t)size;
  return data;
}

static int DigestOption(const char* option) {
  if (strcmp(option, "--sha1") == 0) return QEL_DIGEST_SHA1;
  if (strcmp(option, "--sha256") == 0) return QEL_DIGEST_SHA256;
  if (strcmp(option, "--sha512") == 0) return QEL_DIGEST_SHA512;
  return -1;
}

/* ---------------------------------------------------------------- hash */

/* The library hands out digests only inside signatures. A private key whose exponent is 1
 * over an all-ones modulus is the identity, so its signature block is the padded DigestInfo
 * itself and its last bytes are the library's digest of the data. */
int QelCryptoHash(QelHost* host, int argc, char** argv) {
  /* argv[1] is the digest option and argv[2] the file. */
  if (argc != 3) {
    fprintf(stderr, "usage: qel hash --sha256|--sha1|--sha512|--crc32 FILE\n");
    return 2;
  }
  uint32_t length = 0;
  uint8_t* data = ReadAll(argv[2], &length);
  if (data == NULL) return 1;
  int exitCode = 0;
  if (strcmp(argv[1], "--crc32") == 0) {
    /* No root operation hands hosts a CRC-32 object (the library's CRC sink stream lives
     * inside the ZIP writer), so the host computes it with zlib. */
    printf("%08lx  %s\n", crc32(0, data, length), argv[2]);
  } else {
    int type = DigestOption(argv[1]);
    if (type < 0) {
      fprintf(stderr, "qel hash: unknown digest %s\n", argv[1]);
      free(data);
      return 2;
    }
    /* Static buffer of 128 bytes of 0xFF, the all-ones modulus described above, filled on each
       call. */
    static uint8_t modulus[128];
    static const uint8_t one[1] = {1};
    memset(modulus, 0xFF, sizeof modulus);
    QelRsaPrivateKey* key = NULL;
    ObjectReceiver receiver = ReceiverInto((void**)&key);
    Result r = host->root->table->CreateRsaPrivateKey(host->root, &receiver, one, 1, modulus,
                                                      sizeof modulus);
    QelMutableStringRefBase2 out = {&kBytesTable, NULL, NULL, 0};
    /* Sign runs only if the key was created; otherwise key stays NULL and the failure is reported
       below. */
    if (r >= 0) r = key->table->Sign(key, &out, data, length, (uint32_t)type);
    if (r < 0) {
      exitCode = QelReportFailure("hash", r);
    } else {
      /* The digest lengths are 20, 32 and 64 bytes; for SHA-256 and a 128-byte signature, bytes 96
         to 127 are printed. */
      const uint32_t size = type == QEL_DIGEST_SHA1 ? 20 : type == QEL_DIGEST_SHA256 ? 32 : 64;
      const uint8_t* digest = (const uint8_t*)out.characters + out.length - size;
      for (uint32_t i = 0; i < size; ++i) printf("%02x", digest[i]);
      printf("  %s\n", argv[2]);
    }
    free(out.characters);
    /* key is NULL when creation failed, so Destroy is skipped. */
    if (key != NULL) key->table->Destroy(key, &kHeap);
  }
  free(data);
  return exitCode;
}

/* ---------------------------------------------------------------- sign and verify */

static uint8_t* BigNumBytes(const BIGNUM* n, uint32_t* length) {
  *length = (uint32_t)BN_num_bytes(n);
  /* Allocates at least one byte so that a zero-valued number still yields a non-NULL buffer;
     BN_bn2bin writes the value big-endian. */
  uint8_t* bytes = malloc(*length == 0 ? 1 : *length);
  if (bytes != NULL) BN_bn2bin(n, bytes);
  return bytes;
}

static RSA* ReadKey(const char* path, int wantPrivate) {
  FILE* f = fopen(path, "r");
  if (f == NULL) {
    perror(path);
    return NULL;
  }
  /* A private key is tried first; for verification a failed read rewinds and tries a public-key
     PEM instead. */
  EVP_PKEY* pkey = PEM_read_PrivateKey(f, NULL, NULL, NULL);
  if (pkey == NULL && !wantPrivate) {
    rewind(f);
    pkey = PEM_read_PUBKEY(f, NULL, NULL, NULL);
  }
  fclose(f);
  /* EVP_PKEY_get1_RSA takes its own reference, so freeing pkey leaves rsa valid for the caller to
     RSA_free. */
  RSA* rsa = pkey != NULL ? EVP_PKEY_get1_RSA(pkey) : NULL;
  EVP_PKEY_free(pkey);
  if (rsa == NULL) fprintf(stderr, "qel: %s: no RSA %s key\n", path, wantPrivate ? "private" : "");
  return rsa;
}

int QelCryptoSign(QelHost* host, int argc, char** argv) {
  const char *keyPath = NULL, *file = NULL;
  int type = QEL_DIGEST_SHA256;
  for (int i = 1; i < argc; ++i) {
    /* A trailing "--key" with no value falls through and is taken as the file; any unrecognized
       argument becomes the file, the last one winning. */
    if (strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
      keyPath = argv[++i];
    } else if (DigestOption(argv[i]) >= 0) {
      type = DigestOption(argv[i]);
    } else {
      file = argv[i];
    }
  }
  if (keyPath == NULL || file == NULL) {
    fprintf(stderr, "usage: qel sign --key KEY.pem [--sha256|--sha1|--sha512] FILE > SIG\n");
    return 2;
  }
  RSA* rsa = ReadKey(keyPath, 1);
  if (rsa == NULL) return 1;
  const BIGNUM *n = NULL, *d = NULL;
  /* The pointers are borrowed from rsa and stay valid until RSA_free at the end; only n and d are
     read. */
  RSA_get0_key(rsa, &n, NULL, &d);
  uint32_t nLength = 0, dLength = 0, length = 0;
  uint8_t* nBytes = BigNumBytes(n, &nLength);
  uint8_t* dBytes = BigNumBytes(d, &dLength);
  uint8_t* data = ReadAll(file, &length);
  int exitCode = 1;
  QelRsaPrivateKey* key = NULL;
  QelMutableStringRefBase2 out = {&kBytesTable, NULL, NULL, 0};
  if (nBytes != NULL && dBytes != NULL && data != NULL) {
    ObjectReceiver receiver = ReceiverInto((void**)&key);
    /* The library key is built from the private exponent and the modulus, in the same order as the
       hash command's exponent 1 and all-ones modulus. */
    Result r = host->root->table->CreateRsaPrivateKey(host->root, &receiver, dBytes, dLength,
                                                      nBytes, nLength);
    if (r >= 0) r = key->table->Sign(key, &out, data, length, (uint32_t)type);
    if (r < 0) {
      QelReportFailure("sign", r);
    } else {
      /* Exit status 0 only if the whole signature reaches standard output. */
      exitCode = fwrite(out.characters, 1, out.length, stdout) == out.length ? 0 : 1;
    }
  }
  if (key != NULL) key->table->Destroy(key, &kHeap);
  /* The private exponent bytes are cleared before they are freed. */
  if (dBytes != NULL) memset(dBytes, 0, dLength);
  free(out.characters);
  free(nBytes);
  free(dBytes);
  free(data);
  RSA_free(rsa);
  return exitCode;
}

int QelCryptoVerify(QelHost* host, int argc, char** argv) {
  const char *keyPath = NULL, *sigPath = NULL, *file = NULL;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
      keyPath = argv[++i];
    } else if (strcmp(argv[i], "--sig") == 0 && i + 1 < argc) {
      sigPath = argv[++i];
    } else {
      file = argv[i];
    }
  }
  if (keyPath == NULL || sigPath == NULL || file == NULL) {
    fprintf(stderr, "usage: qel verify --key KEY.pem --sig SIG FILE\n");
    return 2;
  }
  RSA* rsa = ReadKey(keyPath, 0);
  if (rsa == NULL) return 1;
  const BIGNUM *n = NULL, *e = NULL;
  RSA_get0_key(rsa, &n, &e, NULL);
  uint32_t nLength = 0, eLength = 0, sigLength = 0, length = 0;
  uint8_t* nBytes = BigNumBytes(n, &nLength);
  uint8_t* eBytes = BigNumBytes(e, &eLength);
  uint8_t* signature = ReadAll(sigPath, &sigLength);
  uint8_t* data = ReadAll(file, &length);
  int exitCode = 1;
  QelRsaPublicKey* key = NULL;
  if (nBytes != NULL && eBytes != NULL && signature != NULL && data != NULL) {
    ObjectReceiver receiver = ReceiverInto((void**)&key);
    Result r = host->root->table->CreateRsaPublicKeyFromBytes(host->root, &receiver, eBytes,
                                                              eLength, nBytes, nLength);
    /* Only QEL_OK counts as verified; any other result, negative or not, is reported as a failure. */
    if (r >= 0) r = key->table->Verify(key, signature, sigLength, data, length);
    if (r == QEL_OK) {
      printf("Verified OK\n");
      exitCode = 0;
    } else {
      QelReportFailure("verify", r);
    }
  }
  if (key != NULL) key->table->Destroy(key, &kHeap);
  free(nBytes);
  free(eBytes);
  free(signature);
  free(data);
  RSA_free(rsa);
  return exitCode;
}

/* ---------------------------------------------------------------- regex */

/* Prints every line of FILE the pattern matches, as "N: line" followed by one
 * "  group G: START-END" line per group that took part (offsets within the line). */
int QelCryptoRegex(QelHost* host, int argc, char** argv) {
  uint32_t options = 0;
  int i = 1;
  /* Option parsing stops at the first argument that is not -i or -x; a lone "-" is positional, so
     "-" as FILE reads standard input. */
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
    if (strcmp(argv[i], "-i") == 0) {
      options |= QEL_REGEX_CASE_INSENSITIVE;
    } else if (strcmp(argv[i], "-x") == 0) {
      options |= QEL_REGEX_WHOLE_SUBJECT;
    } else {
      break;
    }
  }
  if (argc - i != 2) {
    fprintf(stderr, "usage: qel regex [-i] [-x] PATTERN FILE\n");
    return 2;
  }
  const char* pattern = argv[i];
  QelRegex8* re = NULL;
  ObjectReceiver receiver = ReceiverInto((void**)&re);
  Result r = host->root->table->CreateRegex8(host->root, &receiver, pattern,
                                             (uint32_t)strlen(pattern), options);
  /* The pattern is compiled before the file is read, so a bad pattern fails without touching the
     file. */
  if (r < 0) return QelReportFailure("regex", r);
  uint32_t length = 0;
  uint8_t* text = ReadAll(argv[i + 1], &length);
  int exitCode = 1; /* until a line matches, as grep does */
  /* One record more than the capture count, for group 0, the whole match. */
  const uint32_t groups = re->table->GetCaptureCount(re) + 1;
  QelRegexMatch8* records = calloc(groups, sizeof *records);
  /* If the file or the records could not be obtained, nothing is matched and the exit code stays
     1. */
  if (text != NULL && records != NULL) {
    uint32_t start = 0, lineNumber = 0;
    while (start < length) {
      uint32_t end = start;
      while (end < length && text[end] != '\n') ++end;
      /* A CR before the LF is dropped, so "ab\r\n" is matched as the 2-byte line "ab". */
      uint32_t lineEnd = end > start && text[end - 1] == '\r' ? end - 1 : end;
      const char* line = (const char*)text + start;
      ++lineNumber;
      /* Each line is matched on its own, with its length and without the newline. */
      r = re->table->Match(re, line, lineEnd - start, records);
      if (r < 0) {
        exitCode = QelReportFailure("match", r);
        break;
      }
      if (records[0].matched) {
        exitCode = 0;
        printf("%u: %.*s\n", (unsigned)lineNumber, (int)(lineEnd - start), line);
        for (uint32_t g = 0; g < groups; ++g) {
          if (!records[g].matched) continue;
          /* Offsets come from subtracting the line start from each group's start and end pointers. */
          printf("  group %u: %u-%u\n", (unsigned)g, (unsigned)(records[g].start - line),
                 (unsigned)(records[g].end - line));
        }
      }
      /* Skips the newline; a final line without one ends the loop because end equals length, and
         text after a trailing newline forms no extra line. */
      start = end + 1;
    }
  }
  free(records);
  free(text);
  re->table->Destroy(re, &kHeap);
  return exitCode;
}

/* ---------------------------------------------------------------- blowfish */

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* Encrypts or decrypts standard input to standard output. Encryption pads the last partial
 * block with zero bytes (ProcessFinal); decryption needs whole blocks. */
int QelCryptoBlowfish(QelHost* host, int argc, char** argv) {
  int encrypt = -1;
  const char* hex = NULL;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-e") == 0) {
      encrypt = 1;
    } else if (strcmp(argv[i], "-d") == 0) {
      encrypt = 0;
    } else if (strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
      hex = argv[++i];
    }
  }
  /* Up to 128 hex digits, 64 key bytes; an odd digit count is refused before decoding. */
  if (encrypt < 0 || hex == NULL || strlen(hex) % 2 != 0 || strlen(hex) > 2 * 64) {
    fprintf(stderr, "usage: qel blowfish -e|-d --key HEX < IN > OUT\n");
    return 2;
  }
  uint8_t key[64];
  uint32_t keyLength = (uint32_t)strlen(hex) / 2;
  for (uint32_t i = 0; i < keyLength; ++i) {
    int high = HexValue(hex[2 * i]), low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) {
      fprintf(stderr, "qel blowfish: the key is not hexadecimal\n");
      return 2;
    }
    /* Each pair of digits forms one byte, high first: "a7" gives 10 * 16 + 7 = 167. */
    key[i] = (uint8_t)(high * 16 + low);
  }
  QelBlowfishCipher* cipher = NULL;
  ObjectReceiver receiver = ReceiverInto((void**)&cipher);
  Result r = encrypt ? host->root->table->CreateBlowfishEncryptor(host->root, &receiver, key,
                                                                  keyLength)
                     : host->root->table->CreateBlowfishDecryptor(host->root, &receiver, key,
                                                                  keyLength);
  /* The decoded key is cleared right after the cipher is created, whatever the result. */
  memset(key, 0, sizeof key);
  if (r < 0) return QelReportFailure("blowfish", r);
  uint32_t length = 0;
  uint8_t* data = ReadAll("-", &length);
  int exitCode = 1;
  QelMutableStringRefBase2 out = {&kBytesTable, NULL, NULL, 0};
  if (data != NULL) {
    /* The largest multiple of 8 bytes: for 21 bytes, 16 go through Process and the last 5 through
       ProcessFinal. */
    const uint32_t whole = length - length % 8;
    /* Decryption passes the whole input to Process; only encryption splits off a partial final
       block. */
    r = cipher->table->Process(cipher, &out, data, encrypt ? whole : length);
    if (r >= 0) fwrite(out.characters, 1, out.length, stdout);
    if (r >= 0 && encrypt && whole != length) {
      r = cipher->table->ProcessFinal(cipher, &out, data + whole, length - whole);
      if (r >= 0) fwrite(out.characters, 1, out.length, stdout);
    }
    exitCode = r < 0 ? QelReportFailure("blowfish", r) : 0;
  }
  free(out.characters);
  free(data);
  /* cipher is non-NULL here, because a failed creation already returned above. */
  cipher->table->Destroy(cipher, &kHeap);
  return exitCode;
}
