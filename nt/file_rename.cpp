// Rename and link. The target is resolved like any object name (or, for a bare name, in the
// source's directory); the checks Windows makes before replacing a target come first, then one
// Linux call does the work, so EXDEV from Linux is exactly STATUS_NOT_SAME_DEVICE.
#include "file_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_attributes.h"
#include "object_namespace.h"
#include "platform/nt_status.h"
#include "status_from_errno.h"
#include "utf.h"

namespace qelnt {
namespace {

NTSTATUS StatusOfLinuxFailure(int error, bool link) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return STATUS_OBJECT_PATH_NOT_FOUND;
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY: return STATUS_ACCESS_DENIED;
    case EPERM: return link ? STATUS_ACCESS_DENIED : StatusFromErrno(error);
    default: return StatusFromErrno(error);
  }
}

// The target of a bare name: the source's directory plus the name.
NTSTATUS ResolveSibling(const GrowBuffer<char>& source, const WCHAR* name, size_t n, ResolvedName& out) {
  size_t cut = source.Size();
  while (cut > 0 && source[cut - 1] != '/') --cut;
  if (cut == 0) return STATUS_OBJECT_NAME_INVALID;
  if ((n == 1 && name[0] == '.') || (n == 2 && name[0] == '.' && name[1] == '.') || n > 255)
    return STATUS_OBJECT_NAME_INVALID;
  for (size_t i = 0; i < n; ++i) {
    WCHAR c = name[i];
    if (c < 0x20 || c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' ||
        c == '?' || c == '|')
      return STATUS_OBJECT_NAME_INVALID;
  }
  if (!out.path.Assign(source.Data(), cut)) return STATUS_NO_MEMORY;
  return AppendUtf8(out.path, name, n) ? STATUS_SUCCESS : STATUS_OBJECT_NAME_INVALID;
}

// Links `source` to the existing name `target`, replacing it only once the link exists.
NTSTATUS LinkReplacing(const char* source, const GrowBuffer<char>& target) {
  static std::atomic<uint32_t> counter{0};
  size_t cut = target.Size();
  while (cut > 0 && target[cut - 1] != '/') --cut;
  GrowBuffer<char> spare;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[48];
    std::snprintf(name, sizeof name, ".qelnt-link-%d-%u", static_cast<int>(getpid()),
                  counter.fetch_add(1, std::memory_order_relaxed));
    if (!spare.Assign(target.Data(), cut) || !spare.AppendAscii(name)) return STATUS_NO_MEMORY;
    if (linkat(AT_FDCWD, source, AT_FDCWD, spare.Data(), 0) == 0) {
      if (rename(spare.Data(), target.Data()) == 0) return STATUS_SUCCESS;
      int error = errno;
      unlink(spare.Data());
      return StatusOfLinuxFailure(error, true);
    }
    if (errno != EEXIST) return StatusOfLinuxFailure(errno, true);
  }
  return STATUS_OBJECT_NAME_COLLISION;
}

}  // namespace

NTSTATUS RenameOrLink(FileObject& file, const FILE_RENAME_INFORMATION* request, ULONG length,
                      bool link) {
  if (!link && !(file.access & DELETE)) return STATUS_ACCESS_DENIED;
  ULONG nameBytes = request->FileNameLength;
  if (nameBytes > length - offsetof(FILE_RENAME_INFORMATION, FileName)) return STATUS_INVALID_PARAMETER;
  if (nameBytes == 0 || (nameBytes & 1) != 0) return STATUS_OBJECT_NAME_INVALID;
  if (file.isDevice) return STATUS_INVALID_DEVICE_REQUEST;
  if (link && file.isDirectory) return STATUS_FILE_IS_A_DIRECTORY;

  GrowBuffer<char> source;
  if (!CopyPath(file, source)) return STATUS_NO_MEMORY;
  const WCHAR* name = request->FileName;
  size_t n = nameBytes / 2;
  bool bare = request->RootDirectory == nullptr;
  for (size_t i = 0; bare && i < n; ++i) bare = name[i] != '\\';
  ResolvedName target;
  NTSTATUS status = bare ? ResolveSibling(source, name, n, target)
                         : ResolveName(request->RootDirectory, name, n, target);
  if (status != STATUS_SUCCESS) return status;
  if (target.nullDevice || target.trailingSeparator) return STATUS_OBJECT_NAME_INVALID;
  // Directories are found ignoring case; the new name itself keeps the case asked for.
  FoldCaseOfPath(target.path, false);

  struct stat self, existing;
  if (fstat(file.fd, &self) != 0) return StatusFromErrno(errno);
  bool exists = lstat(target.path.Data(), &existing) == 0;
  bool sameFile = exists && existing.st_dev == self.st_dev && existing.st_ino == self.st_ino;
  if (sameFile && std::strcmp(target.path.Data(), source.Data()) == 0) return STATUS_SUCCESS;
  if (exists && !sameFile) {
    if (!request->ReplaceIfExists) return STATUS_OBJECT_NAME_COLLISION;
    if (S_ISDIR(existing.st_mode)) return STATUS_ACCESS_DENIED;
    if (!S_ISLNK(existing.st_mode)) {
      int fd = open(target.path.Data(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        bool readOnly = (ReadAttributesOfDescriptor(fd, existing) & 0x1) != 0;
        close(fd);
        if (readOnly) return STATUS_ACCESS_DENIED;
      }
    }
    std::lock_guard<std::mutex> lock(FileLock());
    if (FindNode(existing.st_dev, existing.st_ino) != nullptr) return STATUS_ACCESS_DENIED;
  }
  if (exists && sameFile && !request->ReplaceIfExists) return STATUS_OBJECT_NAME_COLLISION;

  if (link) {
    if (!exists) {
      if (linkat(AT_FDCWD, source.Data(), AT_FDCWD, target.path.Data(), 0) != 0)
        return StatusOfLinuxFailure(errno, true);
      return STATUS_SUCCESS;
    }
    if (sameFile) return STATUS_SUCCESS;  // the name already leads to this file
    // The new link is made under a spare name beside the target and then renamed over it, so
    // a link that fails (another volume, a full directory) leaves the target as it was.
    return LinkReplacing(source.Data(), target.path);
  }

  std::lock_guard<std::mutex> lock(FileLock());
  // Windows refuses to rename a directory while something inside it is open; here the open
  // handles would keep paths that no longer lead anywhere.
  if (file.isDirectory && !file.isSymlink && AnyHandleBelow(source.Data(), source.Size()))
    return STATUS_ACCESS_DENIED;
  int rc;
  if (exists && !sameFile && S_ISDIR(self.st_mode) && !S_ISDIR(existing.st_mode)) {
    // Linux will not rename a directory over a file; swapping the two and then removing the
    // file (now under the old name) replaces it, and a failed swap changes nothing.
    rc = renameat2(AT_FDCWD, source.Data(), AT_FDCWD, target.path.Data(), RENAME_EXCHANGE);
    if (rc == 0) unlink(source.Data());
  } else {
    rc = renameat2(AT_FDCWD, source.Data(), AT_FDCWD, target.path.Data(),
                   request->ReplaceIfExists ? 0 : RENAME_NOREPLACE);
  }
  if (rc != 0 && errno == EINVAL && !request->ReplaceIfExists)  // no RENAME_NOREPLACE here
    rc = exists ? (errno = EEXIST, -1) : rename(source.Data(), target.path.Data());
  if (rc != 0) return StatusOfLinuxFailure(errno, false);
  if (sameFile) unlink(source.Data());  // rename between two links of one file does nothing
  // Handles opened by the old name now reach the file by the new one.
  if (file.node != nullptr) {
    for (FileObject* other = file.node->handles; other != nullptr; other = other->nextOnNode)
      if (std::strcmp(other->path.Data(), source.Data()) == 0)
        other->path.Assign(target.path.Data(), target.path.Size());
    if (std::strcmp(file.node->deletePath.Data(), source.Data()) == 0)
      file.node->deletePath.Assign(target.path.Data(), target.path.Size());
  }
  return STATUS_SUCCESS;
}

}  // namespace qelnt
