// DefineDosDeviceW for drive letters: the target is resolved through the object namespace as it
// stands, so a new letter may be defined in terms of an existing one ("subst Q: C:\tmp").
#include <sys/stat.h>

#include "dos_path.h"
#include "drive_map.h"
#include "object_namespace.h"
#include "platform/nt_kernel32.h"
#include "platform/nt_path.h"
#include "platform/nt_status.h"
#include "platform/nt_test_hooks.h"
#include "utf.h"

using namespace qelnt;

int32_t DefineDosDeviceW(uint32_t flags, PCWSTR deviceName, PCWSTR targetPath) {
  if (deviceName == nullptr || BoundedLength(deviceName, 2) != 2 || deviceName[1] != ':') return 0;
  WCHAR letter = UpcaseChar(deviceName[0]);
  if (letter < 'A' || letter > 'Z') return 0;
  if (flags & DDD_REMOVE_DEFINITION) {
    GrowBuffer<char> existing;
    if (!AppendDriveDirectory(letter, existing)) return 0;
    return QelNtTest_MapDrive(letter, nullptr) == STATUS_SUCCESS;
  }
  if (targetPath == nullptr) return 0;
  size_t n = BoundedLength(targetPath, kMaxPathChars);
  if (n == 0 || n > kMaxPathChars) return 0;
  ResolvedName name;
  if (flags & DDD_RAW_TARGET_PATH) {
    if (ResolveName(nullptr, targetPath, n, name) != STATUS_SUCCESS) return 0;
  } else {
    UNICODE_STRING nt{};
    if (!RtlDosPathNameToNtPathName_U(targetPath, &nt, nullptr, nullptr)) return 0;
    NTSTATUS status = ResolveName(nullptr, nt.Buffer, nt.Length / 2, name);
    RtlFreeUnicodeString(&nt);
    if (status != STATUS_SUCCESS) return 0;
  }
  FoldCaseOfPath(name.path, true);
  struct stat st;
  if (name.nullDevice || stat(name.path.Data(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  return QelNtTest_MapDrive(letter, name.path.Data()) == STATUS_SUCCESS;
}
