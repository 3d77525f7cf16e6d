// File nodes and Windows' sharing rule: an open that reads, writes or deletes must be allowed
// by every counted handle, and must itself allow what those handles already do.
#include "file_node.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "file_object.h"
#include "platform/nt_file.h"
#include "platform/nt_status.h"

namespace qelnt {
namespace {

// Head of the node list, with at most one node per device and inode pair; new nodes are pushed at
// the front.
FileNode* gNodes = nullptr;

bool Reads(ACCESS_MASK access) { return (access & (FILE_READ_DATA | FILE_EXECUTE)) != 0; }
bool Writes(ACCESS_MASK access) { return (access & (FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0; }
bool Deletes(ACCESS_MASK access) { return (access & DELETE) != 0; }

}  // namespace

std::mutex& FileLock() {
  // A function-local static, so the mutex is built on first use whatever the static initialization
  // order.
  static std::mutex lock;
  return lock;
}

// Linear search of the node list; ZwQueryAttributesFile calls it with FileLock held.
FileNode* FindNode(dev_t device, ino_t inode) {
  for (FileNode* node = gNodes; node != nullptr; node = node->next)
    if (node->device == device && node->inode == inode) return node;
  return nullptr;
}

FileNode* FindOrCreateNode(dev_t device, ino_t inode) {
  if (FileNode* node = FindNode(device, inode)) return node;
  // Allocation failure returns null rather than throwing.
  auto* node = new (std::nothrow) FileNode;
  if (node == nullptr) return nullptr;
  node->device = device;
  node->inode = inode;
  node->next = gNodes;
  gNodes = node;
  return node;
}

NTSTATUS CheckShareAccess(const FileNode& node, ACCESS_MASK access, ULONG share) {
  bool r = Reads(access), w = Writes(access), d = Deletes(access);
  // Opens that neither read, write nor delete, such as attribute-only opens, never conflict and
  // are not counted by AddShareAccess.
  if (!r && !w && !d) return STATUS_SUCCESS;
  // Each shared counter must equal openCount, meaning every counted handle allows that access.
  // With one handle open for reading that shares only read, openCount is 1 and sharedWrite is 0,
  // so a new writer fails while a new reader sharing read passes.
  if ((r && node.sharedRead < node.openCount) || (w && node.sharedWrite < node.openCount) ||
      (d && node.sharedDelete < node.openCount) ||
      (node.readers != 0 && !(share & FILE_SHARE_READ)) ||
      (node.writers != 0 && !(share & FILE_SHARE_WRITE)) ||
      (node.deleters != 0 && !(share & FILE_SHARE_DELETE)))
    return STATUS_SHARING_VIOLATION;
  return STATUS_SUCCESS;
}

bool AddShareAccess(FileNode& node, ACCESS_MASK access, ULONG share) {
  bool r = Reads(access), w = Writes(access), d = Deletes(access);
  // Returns false for an open that is not counted. RemoveShareAccess must later get the same
  // access and share that were added.
  if (!r && !w && !d) return false;
  ++node.openCount;
  node.readers += r;
  node.writers += w;
  node.deleters += d;
  node.sharedRead += (share & FILE_SHARE_READ) != 0;
  node.sharedWrite += (share & FILE_SHARE_WRITE) != 0;
  node.sharedDelete += (share & FILE_SHARE_DELETE) != 0;
  return true;
}

void RemoveShareAccess(FileNode& node, ACCESS_MASK access, ULONG share) {
  --node.openCount;
  node.readers -= Reads(access);
  node.writers -= Writes(access);
  node.deleters -= Deletes(access);
  node.sharedRead -= (share & FILE_SHARE_READ) != 0;
  node.sharedWrite -= (share & FILE_SHARE_WRITE) != 0;
  node.sharedDelete -= (share & FILE_SHARE_DELETE) != 0;
}

bool AnyHandleBelow(const char* path, size_t length) {
  // True when some handle's path lies strictly inside path. For /a/b with length 4, /a/b/c
  // matches, but /a/bc and /a/b itself do not.
  for (FileNode* node = gNodes; node != nullptr; node = node->next)
    for (FileObject* file = node->handles; file != nullptr; file = file->nextOnNode)
      if (file->path.Size() > length && file->path[length] == '/' &&
          std::memcmp(file->path.Data(), path, length) == 0)
        return true;
  return false;
}

void DropNodeIfUnused(FileNode* node) {
  // A null node, or one still holding handles, is kept; any other node is unlinked from the list
  // and freed.
  if (node == nullptr || node->handles != nullptr) return;
  for (FileNode** link = &gNodes; *link != nullptr; link = &(*link)->next) {
    if (*link == node) {
      *link = node->next;
      break;
    }
  }
  delete node;
}

void AttachHandle(FileNode& node, FileObject* file) {
  file->node = &node;
  file->nextOnNode = node.handles;
  node.handles = file;
}

void DetachHandle(FileNode* node, FileObject* file) {
  for (FileObject** link = &node->handles; *link != nullptr; link = &(*link)->nextOnNode) {
    if (*link == file) {
      *link = file->nextOnNode;
      break;
    }
  }
  // Clearing node makes later disposition changes on this handle report STATUS_FILE_CLOSED, and
  // its delete-pending queries read false.
  file->node = nullptr;
  file->nextOnNode = nullptr;
  // Only the last handle to detach removes a delete-pending file's recorded name, using rmdir for
  // a directory and unlink otherwise, and ignoring the results.
  if (node->handles != nullptr) return;
  if (node->deletePending && !node->deletePath.IsEmpty()) {
    // Only remove the name when it still leads to this file: something outside the process
    // may have renamed or replaced it since.
    struct stat st;
    if (lstat(node->deletePath.Data(), &st) == 0 && st.st_dev == node->device &&
        st.st_ino == node->inode) {
      if (S_ISDIR(st.st_mode))
        (void)rmdir(node->deletePath.Data());
      else
        (void)unlink(node->deletePath.Data());
    }
  }
  DropNodeIfUnused(node);
}

}  // namespace qelnt
