// errno to NTSTATUS. Windows has no notion of several Linux errors; they take the status of
// the nearest Windows situation (a name through a file is a path that does not exist).
#include "status_from_errno.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "grow_buffer.h"
#include "platform/nt_status.h"

namespace qelnt {

NTSTATUS StatusFromErrno(int error) {
  switch (error) {
    case 0: return STATUS_SUCCESS;
    case ENOENT: return STATUS_OBJECT_NAME_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return STATUS_OBJECT_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return STATUS_ACCESS_DENIED;
    case EEXIST: return STATUS_OBJECT_NAME_COLLISION;
    case EISDIR: return STATUS_FILE_IS_A_DIRECTORY;
    case ENAMETOOLONG: return STATUS_OBJECT_NAME_INVALID;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return STATUS_DISK_FULL;
    case EROFS: return STATUS_MEDIA_WRITE_PROTECTED;
    case EMFILE:
    case ENFILE: return STATUS_TOO_MANY_OPENED_FILES;
    case ENOMEM: return STATUS_NO_MEMORY;
    case EXDEV: return STATUS_NOT_SAME_DEVICE;
    case ENOTEMPTY: return STATUS_DIRECTORY_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY: return STATUS_SHARING_VIOLATION;
    case EINVAL: return STATUS_INVALID_PARAMETER;
    case EIO: return STATUS_IO_DEVICE_ERROR;
    case EBADF: return STATUS_INVALID_HANDLE;
    case ENOTSUP: return STATUS_NOT_SUPPORTED;
    default: return STATUS_UNSUCCESSFUL;
  }
}

NTSTATUS StatusForMissing(const char* path) {
  size_t n = std::strlen(path);
  while (n > 1 && path[n - 1] == '/') --n;
  while (n > 0 && path[n - 1] != '/') --n;
  GrowBuffer<char> parent;
  if (!parent.Append(path, n == 0 ? 1 : n)) return STATUS_NO_MEMORY;
  if (n == 0) parent[0] = '/';
  struct stat st;
  if (stat(parent.Data(), &st) == 0 && S_ISDIR(st.st_mode)) return STATUS_OBJECT_NAME_NOT_FOUND;
  return STATUS_OBJECT_PATH_NOT_FOUND;
}

}  // namespace qelnt
