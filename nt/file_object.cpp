// File handles: closing one is Windows' cleanup (sharing released, delete-on-close turned into
// a pending deletion); the descriptor goes when the last reference does.
#include "file_object.h"

#include <unistd.h>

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
  if ((options & FILE_DELETE_ON_CLOSE) != 0 && !node->deletePending) {
    node->deletePending = true;
    node->deletePath.Assign(path.Data(), path.Size());
  }
  if (shareCounted) RemoveShareAccess(*node, access, share);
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

}  // namespace qelnt
