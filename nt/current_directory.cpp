// Setting the current directory: the DOS path is resolved through the object namespace like
// any other name, then becomes the process's working directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos_path.h"
#include "object_namespace.h"
#include "platform/nt_path.h"
#include "platform/nt_status.h"
#include "status_from_errno.h"

using namespace qelnt;

NTSTATUS RtlSetCurrentDirectory_U(PCUNICODE_STRING path) {
  NTSTATUS status = CheckUnicodeString(path);
  if (status != STATUS_SUCCESS) return status;
  GrowBuffer<WCHAR> dos;
  if (!dos.Assign(path->Buffer, path->Length / 2)) return STATUS_NO_MEMORY;
  UNICODE_STRING nt{};
  if (!RtlDosPathNameToNtPathName_U(dos.Data(), &nt, nullptr, nullptr))
    return STATUS_OBJECT_NAME_INVALID;
  ResolvedName name;
  status = ResolveName(nullptr, nt.Buffer, nt.Length / 2, name);
  RtlFreeUnicodeString(&nt);
  if (status != STATUS_SUCCESS) return status;
  struct stat st;
  if (stat(name.path.Data(), &st) != 0)
    return errno == ENOENT ? StatusForMissing(name.path.Data()) : StatusFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return STATUS_NOT_A_DIRECTORY;
  if (chdir(name.path.Data()) != 0) return StatusFromErrno(errno);
  return STATUS_SUCCESS;
}
