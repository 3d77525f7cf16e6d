/* qel path: the library's path rules on command-line paths. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host.h"
#include "text_io.h"

/* Receiver callback for both service lookups: stores the delivered interface pointer into the
   variable whose address is the context. */
static Result DeliverInto(void* object, void* context) {
  *(void**)context = object;
  return QEL_OK;
}

/* NULL when the root fails to deliver, which QelRunPath reports as not supported. */
static QelStringServices* StringServices(QelHost* host) {
  static const ReceiverTable table = {1, DeliverInto};
  QelStringServices* s = NULL;
  ObjectReceiver receiver = {&table, &s, QEL_STRING_SERVICES_MAX_VERSION, {NULL, NULL}};
  if (host->root->table->GetStringServices(host->root, &receiver) < 0) return NULL;
  return s;
}

static QelFileSystemServices* FileSystemServices(QelHost* host) {
  static const ReceiverTable table = {1, DeliverInto};
  QelFileSystemServices* fs = NULL;
  ObjectReceiver receiver = {&table, &fs, QEL_FILE_SYSTEM_SERVICES_MAX_VERSION, {NULL, NULL}};
  if (host->root->table->GetFileSystemServices(host->root, &receiver) < 0) return NULL;
  return fs;
}

/* `qel path nt` shows the NT name a file operation of the library opens for a DOS path. No
 * interface hands NT names out, so this one diagnostic goes to the support library that the
 * library itself calls for the conversion (already loaded as libqel.so's dependency) and
 * releases the name through the NT layer's own call. */
typedef struct CountedName {
  uint16_t length; /* bytes */
  uint16_t maximumLength;
  QelChar16* buffer;
} CountedName;

static Result NtName(const QelChar16* path, QelToolText* out) {
  /* RTLD_NOLOAD only finds libraries already loaded, so nothing new is mapped; if either is absent
     or lacks its symbol, the result stays QEL_E_NOT_SUPPORTED. */
  void* support = dlopen("libnvlsysx.so", RTLD_LAZY | RTLD_NOLOAD);
  void* nt = dlopen("libqelnt.so", RTLD_LAZY | RTLD_NOLOAD);
  Result (*convert)(const QelChar16*, CountedName*) = NULL;
  void (*release)(CountedName*) = NULL;
  if (support != NULL)
    *(void**)&convert = dlsym(support, "QelNtdll_RtlDosPathNameToNtPathName_T_EliminateDosDevice");
  if (nt != NULL) *(void**)&release = dlsym(nt, "RtlFreeUnicodeString");
  Result r = QEL_E_NOT_SUPPORTED;
  if (convert != NULL && release != NULL) {
    CountedName name = {0, 0, NULL};
    r = convert(path, &name);
    if (r >= 0) {
      /* length counts bytes, so a 12-byte name copies 6 UTF-16 units. */
      uint32_t n = name.length / 2u;
      /* Sizes the output to n characters before copying; the name is released whether or not this
         succeeds. */
      r = out->record.table->Resize((QelStringPair*)&out->record.characters, n, out);
      if (r >= 0) {
        for (uint32_t i = 0; i < n; ++i) ((QelChar16*)out->record.characters)[i] = name.buffer[i];
      }
      release(&name);
    }
  }
  /* Each successful dlopen added a reference, which these calls drop. */
  if (support != NULL) dlclose(support);
  if (nt != NULL) dlclose(nt);
  return r;
}

typedef struct PathCommand {
  const char* name;
  int slot;
  int arguments; /* 1: out + path; 2: out + two paths */
} PathCommand;

/* arguments chooses between the one-path and two-path function types when slot is called. */
static const PathCommand kPathCommands[] = {
    {"parent", QEL_STRING_SLOT_GET_PARENT_PATH, 1},
    {"name", QEL_STRING_SLOT_GET_FILE_NAME, 1},
    {"ext", QEL_STRING_SLOT_GET_EXTENSION, 1},
    {"stem", QEL_STRING_SLOT_GET_STEM, 1},
    {"root", QEL_STRING_SLOT_GET_ROOT, 1},
    {"drive-root", QEL_STRING_SLOT_GET_DRIVE_ROOT, 1},
    {"combine", QEL_STRING_SLOT_COMBINE_PATHS, 2},
    {"change-ext", QEL_STRING_SLOT_CHANGE_EXTENSION, 2},
};

/* argv[1] names the operation; out collects the UTF-16 result of whichever branch runs and is
   printed and freed at the end. */
int QelRunPath(QelHost* host, int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: qel path full|nt|parent|name|ext|stem|root|drive-root PATH\n"
                    "       qel path combine BASE RELATIVE | change-ext NAME EXT | unique\n");
    return 2;
  }
  QelStringServices* s = StringServices(host);
  if (s == NULL) return QelReportFailure("GetStringServices", QEL_E_NOT_SUPPORTED);
  QelToolText out;
  QelToolTextInit(&out);
  Result r;
  /* unique takes no path and ignores any further arguments. */
  if (strcmp(argv[1], "unique") == 0) {
    r = QEL_FACET_SLOT(s, QEL_STRING_SLOT_MAKE_UNIQUE_NAME, QelMakeUniqueNameFn)(s, &out.record);
  } else if (strcmp(argv[1], "nt") == 0 && argc == 3) {
    uint32_t n = 0;
    QelChar16* p = QelToolFromUtf8(argv[2], &n);
    r = NtName(p, &out);
    free(p);
  } else if (strcmp(argv[1], "full") == 0 && argc == 3) {
    QelFileSystemServices* fs = FileSystemServices(host);
    if (fs == NULL) return QelReportFailure("GetFileSystemServices", QEL_E_NOT_SUPPORTED);
    uint32_t n = 0;
    QelChar16* p = QelToolFromUtf8(argv[2], &n);
    r = QEL_FACET_SLOT(fs, QEL_FS_SLOT_GET_FULL_PATH, QelFsGetFullPathFn)(fs, &out.record, p, n);
    free(p);
  } else {
    const PathCommand* command = NULL;
    for (size_t i = 0; i < sizeof kPathCommands / sizeof kPathCommands[0]; ++i)
      if (strcmp(kPathCommands[i].name, argv[1]) == 0) command = &kPathCommands[i];
    /* argc must be 2 + arguments: combine needs argv[2] and argv[3], so argc is 4. */
    if (command == NULL || argc != 2 + command->arguments) {
      fprintf(stderr, "qel path: unknown operation or wrong number of paths\n");
      return 2;
    }
    uint32_t n1 = 0, n2 = 0;
    QelChar16* p1 = QelToolFromUtf8(argv[2], &n1);
    /* p2 stays NULL for one-path commands, and free(NULL) below does nothing. */
    QelChar16* p2 = command->arguments == 2 ? QelToolFromUtf8(argv[3], &n2) : NULL;
    if (command->arguments == 1)
      r = QEL_FACET_SLOT(s, command->slot, QelPathToStringFn)(s, &out.record, p1, n1);
    else
      r = QEL_FACET_SLOT(s, command->slot, QelPathPairToStringFn)(s, &out.record, p1, n1, p2, n2);
    free(p1);
    free(p2);
  }
  int exitCode = 0;
  if (r < 0) {
    exitCode = QelReportFailure(argv[1], r);
  } else {
    QelToolPrintUtf16((const QelChar16*)out.record.characters, out.record.length);
  }
  QelToolTextFree(&out);
  return exitCode;
}
