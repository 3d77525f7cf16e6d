// One open file or directory handle: its Linux descriptor, granted access, sharing, options,
// position and (for directories) listing state.
#pragma once

#include <mutex>

#include "file_node.h"
#include "grow_buffer.h"
#include "handle_table.h"
#include "platform/nt_file.h"

namespace qelnt {

struct DirectoryScan;

class FileObject : public NtObject {
 public:
  FileObject() : NtObject(Kind::kFile) {}
  ~FileObject() override;

  void OnHandleClose() override;
  NTSTATUS Wait() override;

  bool Synchronous() const {
    return (options & (FILE_SYNCHRONOUS_IO_ALERT | FILE_SYNCHRONOUS_IO_NONALERT)) != 0;
  }

  int fd = -1;
  ACCESS_MASK access = 0;  // granted, generic rights mapped
  // What the sharing record counts for this handle: the granted access, plus writing when the
  // open truncated an existing file (an overwrite is a write to every other handle).
  ACCESS_MASK shareAccess = 0;
  ULONG share = 0;
  ULONG options = 0;
  bool shareCounted = false;
  bool isDirectory = false;
  bool isSymlink = false;  // a symbolic link opened with FILE_OPEN_REPARSE_POINT
  bool isDevice = false;   // the null device
  uint64_t position = 0;   // synchronous handles only; guarded by FileLock()
  GrowBuffer<char> path;   // Linux path; guarded by FileLock() (renames change it)
  FileNode* node = nullptr;
  FileObject* nextOnNode = nullptr;
  DirectoryScan* scan = nullptr;  // guarded by scanLock
  // Listings take their own lock: a long scan must not hold up I/O on other handles.
  std::mutex scanLock;
};

// Holds a referenced file object for the time of a call.
class FileRef {
 public:
  // Looks up `handle`; on failure get() is null and status() tells why.
  explicit FileRef(HANDLE handle);
  FileRef(const FileRef&) = delete;
  FileRef& operator=(const FileRef&) = delete;
  ~FileRef() {
    if (file_ != nullptr) file_->Release();
  }
  FileObject* get() const { return file_; }
  FileObject* operator->() const { return file_; }
  NTSTATUS status() const { return status_; }

 private:
  FileObject* file_ = nullptr;
  NTSTATUS status_ = 0;
};

// Copies the Linux path of an open file (under the lock, since renames change it).
bool CopyPath(FileObject& file, GrowBuffer<char>& out);
// Whether the directory at `path` (a Linux path) holds anything besides "." and "..".
bool DirectoryHasEntries(const char* path);

}  // namespace qelnt
