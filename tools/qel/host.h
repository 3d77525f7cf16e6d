/* Shared pieces of the command-line host: the loaded library, the root object, and the
 * printing of results. Each command lives in a function registered in commands.c. */
#ifndef QEL_TOOL_HOST_H
#define QEL_TOOL_HOST_H

#include <qel/qel.h>

typedef struct QelHost {
  Result (*ModuleInit)(void);
  Result (*ModuleFinish)(void);
  Result (*GetObject)(QelClassId, QelRootObject**);
  QelRootObject* root;
} QelHost;

/* A command: gets the host and its own arguments (argv[0] is the command name); returns the
 * process exit code. */
typedef int (*QelCommandFn)(QelHost* host, int argc, char** argv);

typedef struct QelCommand {
  const char* name;
  const char* usage;
  QelCommandFn run;
} QelCommand;

extern const QelCommand kQelCommands[];

/* The symbolic name and meaning of a result code, or NULL for codes the library does not
 * define itself. */
const char* QelResultName(Result code);
const char* QelResultMeaning(Result code);
/* Prints "what: 0xXXXXXXXX NAME (meaning)" to stderr and returns exit code 1. */
int QelReportFailure(const char* what, Result code);

#endif
