/* The commands of the command-line host. Each subsystem adds its own in a file of its own and
 * registers it in the table at the end. */
#include <stdio.h>
#include <string.h>

#include "host.h"

/* What `qel info` reports for one interface reachable from the root object. */
static void PrintInterface(const char* name, uint32_t id, void* (*cast)(void*, uint32_t, uint32_t,
                                                                         uint32_t*),
                           void* object) {
  /* Asks Cast for the highest possible version; whatever Cast stores through its last argument is
     printed, so the column shows 0 if it stores nothing. The returned pointer is ignored. */
  uint32_t max = 0;
  (void)cast(object, id, 0xFFFFFFFFu, &max);
  printf("  %-32s interface %2u  maximum version %u\n", name, (unsigned)id, (unsigned)max);
}

/* Receiver callback: it stores the delivered object in the pointer slot that the receiver's
   context points at, which is how the Get and Create calls below hand back their results. */
static Result DeliverInto(void* object, void* context) {
  *(void**)context = object;
  return QEL_OK;
}

/* Lists the interfaces the root object hands out, with the maximum version each reports. */
static int RunInfo(QelHost* host, int argc, char** argv) {
  (void)argc;
  (void)argv;
  QelRootObject* root = host->root;
  printf("qel library interfaces:\n");
  /* The root's Cast is converted to the generic four-argument signature that PrintInterface takes. */
  PrintInterface("root object", QEL_IID_ROOT, (void* (*)(void*, uint32_t, uint32_t, uint32_t*))
                                                  root->table->Cast, root);

  static const ReceiverTable table = {1, DeliverInto};
  QelFileSystemServices* fileSystem = NULL;
  /* One receiver is reused for every request below. Only its context slot and requested version
     change between calls; the callback table stays the same. */
  ObjectReceiver receiver = {&table, &fileSystem, QEL_FILE_SYSTEM_SERVICES_MAX_VERSION, {0, 0}};
  Result r = root->table->GetFileSystemServices(root, &receiver);
  /* Returning here skips the remaining interfaces, and the exit code comes from QelReportFailure. */
  if (r < 0) return QelReportFailure("GetFileSystemServices", r);
  PrintInterface("file-system services", QEL_IID_FILE_SYSTEM_SERVICES,
                 (void* (*)(void*, uint32_t, uint32_t, uint32_t*))fileSystem->table->Cast,
                 fileSystem);

  QelStringServices* strings = NULL;
  /* The receiver is pointed at a new slot so the string services do not overwrite the file-system
     pointer. */
  receiver.context = &strings;
  receiver.version = QEL_STRING_SERVICES_MAX_VERSION;
  r = root->table->GetStringServices(root, &receiver);
  if (r < 0) return QelReportFailure("GetStringServices", r);
  PrintInterface("string and path services", QEL_IID_STRING_SERVICES,
                 (void* (*)(void*, uint32_t, uint32_t, uint32_t*))strings->table->Cast, strings);

  /* Objects the root creates: make one of each, ask it, give it back. */
  static const uint8_t kKey[16] = "qel-info-key-16";
  uint8_t modulus[64];
  memset(modulus, 0xC5, sizeof modulus); /* odd, top bit set: a 512-bit modulus */
  void* created = NULL;
  receiver.context = &created;
  /* Every created object below is requested at version 1. */
  receiver.version = 1;
  struct Probe {
    const char* name;
    uint32_t id;
    Result r;
  } probes[5];
  probes[0].name = "Blowfish cipher";
  probes[0].id = QEL_IID_BLOWFISH_CIPHER;
  probes[1].name = "RSA public key";
  probes[1].id = QEL_IID_RSA_PUBLIC_KEY;
  probes[2].name = "RSA private key";
  probes[2].id = QEL_IID_RSA_PRIVATE_KEY;
  probes[3].name = "regular expression, 8-bit";
  probes[3].id = QEL_IID_REGEX8;
  probes[4].name = "regular expression, UTF-16";
  probes[4].id = QEL_IID_REGEX16;
  static const QelChar16 kPattern16[] = {'a', 0};
  /* The switch is keyed by index, so the order of probes[] must match its cases; index 4, and any
     index past it, falls to the default case. */
  for (int i = 0; i < 5; ++i) {
    /* Reset before each call so that a call which succeeds but delivers nothing is caught as NULL
       below rather than reusing the previous object. */
    created = NULL;
    switch (i) {
      case 0: probes[i].r = root->table->CreateBlowfishEncryptor(root, &receiver, kKey, 16); break;
      case 1: probes[i].r = root->table->CreateRsaPublicKey(root, &receiver, 65537, modulus, 64); break;
      case 2: probes[i].r = root->table->CreateRsaPrivateKey(root, &receiver, modulus, 64, modulus, 64); break;
      case 3: probes[i].r = root->table->CreateRegex8(root, &receiver, "a", 1, 0); break;
      default: probes[i].r = root->table->CreateRegex16(root, &receiver, kPattern16, 1, 0); break;
    }
    /* A negative result and a missing object are both reported as unavailable, with the raw result
       printed in hex. A NULL object after success therefore shows a non-negative code. */
    if (probes[i].r < 0 || created == NULL) {
      printf("  %-32s interface %2u  not available (0x%08X)\n", probes[i].name,
             (unsigned)probes[i].id, (unsigned)probes[i].r);
      continue;
    }
    /* Every created object's table starts with Cast and Destroy(allocator). */
    typedef struct CreatedTable {
      void* (*Cast)(void*, uint32_t, uint32_t, uint32_t*);
      void (*Destroy)(void*, const ObjectAllocator*);
    } CreatedTable;
    /* The object's first word is read as a pointer to its table, and that table's Cast is then
       used exactly like the root's. */
    const CreatedTable* table = *(const CreatedTable* const*)created;
    PrintInterface(probes[i].name, probes[i].id, table->Cast, created);
    ObjectAllocator heap = {NULL, NULL};
    /* Each probe object is destroyed right after its line is printed. The allocator passed has
       both fields NULL. */
    table->Destroy(created, &heap);
  }
  return 0;
}

int QelRunFormat(QelHost* host, int argc, char** argv); /* cmd_format.c */
int QelRunPath(QelHost* host, int argc, char** argv);

/* cmd_crypto.c */
int QelCryptoHash(QelHost* host, int argc, char** argv);
int QelCryptoSign(QelHost* host, int argc, char** argv);
int QelCryptoVerify(QelHost* host, int argc, char** argv);
int QelCryptoRegex(QelHost* host, int argc, char** argv);
int QelCryptoBlowfish(QelHost* host, int argc, char** argv);

/* cmd_text.c */
int QelRunConvert(QelHost* host, int argc, char** argv);
int QelRunUpper(QelHost* host, int argc, char** argv);
int QelRunLower(QelHost* host, int argc, char** argv);

/* The NULL row ends the table; Usage and main stop at it. Rows appear in help in this order, and
   if two rows share a name, main runs the later one. */
const QelCommand kQelCommands[] = {
    {"info", "list the interfaces the library offers and their versions", RunInfo},
    {"format", "[--wide] FORMAT ARGS...: format the arguments with the library's engine",
     QelRunFormat},
    {"path", "apply a path rule: full|nt|parent|name|ext|stem|root|drive-root|combine|change-ext|unique", QelRunPath},
    {"hash", "--sha256|--sha1|--sha512|--crc32 FILE: print a digest", QelCryptoHash},
    {"sign", "--key KEY.pem [--sha256|--sha1|--sha512] FILE: PKCS #1 v1.5 signature to stdout",
     QelCryptoSign},
    {"verify", "--key KEY.pem --sig SIG FILE: check a signature", QelCryptoVerify},
    {"regex", "[-i] [-x] PATTERN FILE: print matching lines and group ranges", QelCryptoRegex},
    {"blowfish", "-e|-d --key HEX: encrypt or decrypt stdin to stdout (zero-padded)",
     QelCryptoBlowfish},
    {"convert", "--from CODE --to CODE [IN [OUT]]: recode a file between encodings", QelRunConvert},
    {"upper", "[--encoding CODE] [IN [OUT]]: upper-case a text (default UTF-8)", QelRunUpper},
    {"lower", "[--encoding CODE] [IN [OUT]]: lower-case a text (default UTF-8)", QelRunLower},
    {NULL, NULL, NULL},
};
