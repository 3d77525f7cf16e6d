// File handles: closing one is Windows' cleanup (sharing released, delete-on-close turned into
// a pending deletion); the descriptor goes when the last reference does.
#include "file_object.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>

#include "directory_scan.h"
#include "platform/nt_status.h"

namespace qelnt {

FileObject::~FileObject() {
  if (fd >= 0) close(fd);
  FreeDirectoryScan(scan);
}

void FileObject::OnHandleClose() {
  std::lock_guard<std::mutex> lock(FileLock());
  if (node == nullptr) return;
  // A directory that still holds entries is not deleted by its delete-on-close handle, and
  // must not be left pending deletion either: it would refuse every later open.
  if ((options & FILE_DELETE_ON_CLOSE) != 0 && !node->deletePending &&
      !(isDirectory && !isSymlink && DirectoryHasEntries(path.Data()))) {
    node->deletePending = true;
    node->deletePath.Assign(path.Data(), path.Size());
  }
  if (shareCounted) RemoveShareAccess(*node, shareAccess, share);
  DetachHandle(node, this);
}

NTSTATUS FileObject::Wait() { return STATUS_SUCCESS; }

FileRef::FileRef(HANDLE handle) {
  file_ = static_cast<FileObject*>(ReferenceHandle(handle, NtObject::Kind::kFile, &status_));
}

bool CopyPath(FileObject& file, GrowBuffer<char>& out) {
  std::lock_guard<std::mutex> lock(FileLock());
  return out.Assign(file.path.Data(), file.path.Size());
}

bool DirectoryHasEntries(const char* path) {
  DIR* directory = opendir(path);
  if (directory == nullptr) return false;
  bool any = false;
  while (struct dirent* entry = readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      any = true;
      break;
    }
  }
  closedir(directory);
  return any;
}

}  // namespace qelnt
