// What all handles of one Linux file share: the sharing counters that decide
// STATUS_SHARING_VIOLATION, the pending deletion and the list of open handles. Nodes are keyed
// by device and inode and live while a handle is open. Everything here runs under FileLock().
#pragma once

#include <sys/types.h>

#include <mutex>

#include "grow_buffer.h"
#include "platform/nt_types.h"

namespace qelnt {

class FileObject;

struct FileNode {
  dev_t device = 0;
  ino_t inode = 0;
  // Windows' share-access record: handles counted, those with read/write/delete access, and
  // those that let others read/write/delete.
  uint32_t openCount = 0;
  uint32_t readers = 0, writers = 0, deleters = 0;
  uint32_t sharedRead = 0, sharedWrite = 0, sharedDelete = 0;
  bool deletePending = false;
  GrowBuffer<char> deletePath;  // the name to remove when the last handle closes
  FileObject* handles = nullptr;  // open handles, linked through FileObject::nextOnNode
  FileNode* next = nullptr;
};

// The lock of every file node and of the paths kept in file objects.
std::mutex& FileLock();
// The node of a file, made when none exists. Null when memory runs out.
FileNode* FindOrCreateNode(dev_t device, ino_t inode);
// The node of a file when one of its handles is open, else null.
FileNode* FindNode(dev_t device, ino_t inode);

// Whether an open asking `access` while sharing `share` fits the handles already open.
NTSTATUS CheckShareAccess(const FileNode& node, ACCESS_MASK access, ULONG share);
// Counts an open in the node; returns whether it was counted (only opens that read, write or
// delete take part in sharing).
bool AddShareAccess(FileNode& node, ACCESS_MASK access, ULONG share);
void RemoveShareAccess(FileNode& node, ACCESS_MASK access, ULONG share);

// Whether a handle is open on something inside the directory `path` (a Linux path).
bool AnyHandleBelow(const char* path, size_t length);
// Removes a node that no handle uses (one made by FindOrCreateNode for an open that failed).
void DropNodeIfUnused(FileNode* node);
// Links a handle to its node.
void AttachHandle(FileNode& node, FileObject* file);
// Unlinks a handle. When it was the last one the node goes away, and the file is deleted when
// a deletion is pending (and the name still leads to the same file).
void DetachHandle(FileNode* node, FileObject* file);

}  // namespace qelnt
