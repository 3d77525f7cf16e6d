/* The commands of the command-line host. Each subsystem adds its own in a file of its own and
 * registers it in the table at the end. */
#include <stdio.h>
#include <string.h>

#include "host.h"

/* What `qel info` reports for one interface reachable from the root object. */
static void PrintInterface(const char* name, uint32_t id, void* (*cast)(void*, uint32_t, uint32_t,
                                                                         uint32_t*),
                           void* object) {
  uint32_t max = 0;
  (void)cast(object, id, 0xFFFFFFFFu, &max);
  printf("  %-32s interface %2u  maximum version %u\n", name, (unsigned)id, (unsigned)max);
}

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
  PrintInterface("root object", QEL_IID_ROOT, (void* (*)(void*, uint32_t, uint32_t, uint32_t*))
                                                  root->table->Cast, root);

  static const ReceiverTable table = {1, DeliverInto};
  QelFileSystemServices* fileSystem = NULL;
  ObjectReceiver receiver = {&table, &fileSystem, QEL_FILE_SYSTEM_SERVICES_MAX_VERSION, {0, 0}};
  Result r = root->table->GetFileSystemServices(root, &receiver);
  if (r < 0) return QelReportFailure("GetFileSystemServices", r);
  PrintInterface("file-system services", QEL_IID_FILE_SYSTEM_SERVICES,
                 (void* (*)(void*, uint32_t, uint32_t, uint32_t*))fileSystem->table->Cast,
                 fileSystem);

  QelStringServices* strings = NULL;
  receiver.context = &strings;
  receiver.version = QEL_STRING_SERVICES_MAX_VERSION;
  r = root->table->GetStringServices(root, &receiver);
  if (r < 0) return QelReportFailure("GetStringServices", r);
  PrintInterface("string and path services", QEL_IID_STRING_SERVICES,
                 (void* (*)(void*, uint32_t, uint32_t, uint32_t*))strings->table->Cast, strings);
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
