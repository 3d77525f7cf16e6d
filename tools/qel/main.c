/* qel: command-line host for libqel.so. It loads the library like any host would (dlopen,
 * the four exported entry points, the tables of qel.h) and runs one command. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host.h"

/* Each QEL_RESULT row in the included list becomes one table entry. The value gets a u suffix so
   hex codes are unsigned literals before conversion to Result, and the name is turned into a
   string. */
#define QEL_RESULT(name, value, meaning) {(Result)(value##u), #name, meaning},
static const struct {
  Result code;
  const char* name;
  const char* meaning;
} kResultNames[] = {
#include <qel/qel_results.inc>
};
#undef QEL_RESULT

/* Linear search: the first entry with an equal code wins, and NULL means the code is not in the
   list. */
const char* QelResultName(Result code) {
  for (size_t i = 0; i < sizeof kResultNames / sizeof kResultNames[0]; ++i)
    if (kResultNames[i].code == code) return kResultNames[i].name;
  return NULL;
}

const char* QelResultMeaning(Result code) {
  for (size_t i = 0; i < sizeof kResultNames / sizeof kResultNames[0]; ++i)
    if (kResultNames[i].code == code) return kResultNames[i].meaning;
  return NULL;
}

int QelReportFailure(const char* what, Result code) {
  const char* name = QelResultName(code);
  if (name != NULL)
    fprintf(stderr, "qel: %s: 0x%08X %s (%s)\n", what, (unsigned)code, name, QelResultMeaning(code));
  else
    fprintf(stderr, "qel: %s: 0x%08X (system error %u)\n", what, (unsigned)code,
            (unsigned)code & 0xFFFFu);
  return 1;
}

static void Usage(void) {
  fprintf(stderr, "usage: qel COMMAND [ARGS...]\ncommands:\n");
  for (const QelCommand* c = kQelCommands; c->name != NULL; ++c)
    fprintf(stderr, "  %-10s %s\n", c->name, c->usage);
  fprintf(stderr, "The library is %s unless QEL_LIBRARY names another.\n", QEL_DEFAULT_LIBRARY);
}

int main(int argc, char** argv) {
  /* A missing command exits with 2; an explicit help request exits with 0. */
  if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
    Usage();
    return argc < 2 ? 2 : 0;
  }
  const QelCommand* command = NULL;
  /* The loop does not stop at the first match, so with duplicate names the last row wins. */
  for (const QelCommand* c = kQelCommands; c->name != NULL; ++c)
    if (strcmp(c->name, argv[1]) == 0) command = c;
  if (command == NULL) {
    fprintf(stderr, "qel: unknown command '%s'\n", argv[1]);
    Usage();
    return 2;
  }

  const char* path = getenv("QEL_LIBRARY");
  /* An empty QEL_LIBRARY is treated the same as an unset one. */
  if (path == NULL || *path == '\0') path = QEL_DEFAULT_LIBRARY;
  /* RTLD_NOW makes unresolved symbols fail here rather than on first call; RTLD_LOCAL keeps the
     library's symbols out of the global namespace. */
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "qel: cannot load %s: %s\n", path, dlerror());
    return 1;
  }
  QelHost host;
  memset(&host, 0, sizeof host);
  *(void**)&host.ModuleInit = dlsym(library, "QelModuleInit");
  *(void**)&host.ModuleFinish = dlsym(library, "QelModuleFinish");
  *(void**)&host.GetObject = dlsym(library, "GetQelObject");
  if (!host.ModuleInit || !host.ModuleFinish || !host.GetObject) {
    fprintf(stderr, "qel: %s lacks the qel entry points\n", path);
    return 1;
  }

  Result r = host.ModuleInit();
  if (r < 0) return QelReportFailure("QelModuleInit", r);
  QelClassId id = QEL_CLASS_ID_EXACT;
  /* The root is released only when GetObject succeeded. ModuleFinish runs on both paths once
     ModuleInit has succeeded, after the release and before dlclose. */
  r = host.GetObject(id, &host.root);
  int exitCode;
  if (r < 0) {
    exitCode = QelReportFailure("GetQelObject", r);
  } else {
    /* The arguments are shifted so the command sees its own name as argv[0]. */
    exitCode = command->run(&host, argc - 1, argv + 1);
    host.root->table->Release(host.root);
  }
  host.ModuleFinish();
  dlclose(library);
  return exitCode;
}
