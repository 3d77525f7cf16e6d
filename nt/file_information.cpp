// ZwQueryInformationFile, ZwSetInformationFile and ZwQueryAttributesFile. The class is checked
// first, then the buffer length, then the handle and its access, as Windows checks them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "call_trace.h"
#include "drive_map.h"
#include "file_attributes.h"
#include "file_object.h"
#include "file_query.h"
#include "file_rename.h"
#include "mapped_views.h"
#include "object_namespace.h"
#include "platform/nt_file.h"
#include "platform/nt_status.h"
#include "status_from_errno.h"
#include "utf.h"

namespace qelnt {
namespace {

// Gives the fixed record size of each supported query class, and 0 for any other class. Query
// reports this size as the bytes written for every class except FileNameInformation, whose
// variable-length result QueryName counts itself.
ULONG QueryRecordSize(FILE_INFORMATION_CLASS c) {
  switch (c) {
    case FileBasicInformation: return sizeof(FILE_BASIC_INFORMATION);
    case FileStandardInformation: return sizeof(FILE_STANDARD_INFORMATION);
    case FileInternalInformation: return sizeof(FILE_INTERNAL_INFORMATION);
    case FileEaInformation: return sizeof(FILE_EA_INFORMATION);
    case FileAccessInformation: return sizeof(FILE_ACCESS_INFORMATION);
    case FileNameInformation: return sizeof(FILE_NAME_INFORMATION);
    case FilePositionInformation: return sizeof(FILE_POSITION_INFORMATION);
    case FileNetworkOpenInformation: return sizeof(FILE_NETWORK_OPEN_INFORMATION);
    case FileAttributeTagInformation: return sizeof(FILE_ATTRIBUTE_TAG_INFORMATION);
    default: return 0;
  }
}

// Gives the minimum record size of each settable class; 0 makes ZwSetInformationFile fail with
// STATUS_INVALID_INFO_CLASS before the length is checked. Rename and link share one record layout,
// and RenameOrLink measures its trailing name against the full length.
ULONG SetRecordSize(FILE_INFORMATION_CLASS c) {
  switch (c) {
    case FileBasicInformation: return sizeof(FILE_BASIC_INFORMATION);
    case FileRenameInformation:
    case FileLinkInformation: return sizeof(FILE_RENAME_INFORMATION);
    case FileDispositionInformation: return sizeof(FILE_DISPOSITION_INFORMATION);
    case FilePositionInformation: return sizeof(FILE_POSITION_INFORMATION);
    case FileAllocationInformation: return sizeof(FILE_ALLOCATION_INFORMATION);
    case FileEndOfFileInformation: return sizeof(FILE_END_OF_FILE_INFORMATION);
    default: return 0;
  }
}

// Device handles get default facts with only FILE_ATTRIBUTE_NORMAL set. Handles on symbolic links
// are looked up by their path, and all others through their descriptor.
NTSTATUS FactsOf(FileObject& file, FileFacts& facts) {
  if (file.isDevice) {
    facts = FileFacts();
    facts.attributes = FILE_ATTRIBUTE_NORMAL;
    return STATUS_SUCCESS;
  }
  if (file.isSymlink) {
    GrowBuffer<char> path;
    if (!CopyPath(file, path)) return STATUS_NO_MEMORY;
    return ReadFactsOfPath(path.Data(), facts);
  }
  return ReadFactsOfDescriptor(file.fd, facts);
}

void FillBasic(const FileFacts& facts, FILE_BASIC_INFORMATION& basic) {
  // Zeroing first clears padding and any field the copies below leave alone.
  std::memset(&basic, 0, sizeof basic);
  basic.CreationTime.QuadPart = facts.creationTime;
  basic.LastAccessTime.QuadPart = facts.lastAccessTime;
  basic.LastWriteTime.QuadPart = facts.lastWriteTime;
  basic.ChangeTime.QuadPart = facts.changeTime;
  basic.FileAttributes = facts.attributes;
}

bool IsDeletePending(FileObject& file) {
  // The node and its flag are shared with other handles, so both are read under FileLock. A handle
  // already detached from its node reads as not pending.
  std::lock_guard<std::mutex> lock(FileLock());
  return file.node != nullptr && file.node->deletePending;
}

NTSTATUS QueryName(FileObject& file, void* information, ULONG length, ULONG* written) {
  GrowBuffer<char> path;
  GrowBuffer<WCHAR> name;
  if (!CopyPath(file, path)) return STATUS_NO_MEMORY;
  size_t prefix = 0;
  // A device handle reports only a single backslash as its name, whatever path opened it.
  if (file.isDevice) {
    if (!name.AppendAscii("\\")) return STATUS_NO_MEMORY;
  } else {
    // A result of 0 means no mapped drive matched, and then the whole Linux path is kept.
    // Otherwise the name starts prefix bytes into the path.
    if (DriveOfLinuxPath(path.Data(), &prefix) == 0) prefix = 0;
    const char* rest = path.Data() + prefix;
    if (!AppendUtf16(name, rest, std::strlen(rest))) return STATUS_NO_MEMORY;
    for (size_t i = 0; i < name.Size(); ++i)
      if (name[i] == '/') name[i] = '\\';
    // An empty result, as when the path is exactly the drive prefix, becomes a single backslash.
    if (name.IsEmpty() && !name.Append('\\')) return STATUS_NO_MEMORY;
  }
  auto* record = static_cast<FILE_NAME_INFORMATION*>(information);
  ULONG bytes = static_cast<ULONG>(name.Size() * 2);
  // The room for characters is what follows the fixed header, rounded down to an even byte count
  // so a partial copy never splits a WCHAR. With length 11 and the name at offset 4, room is 7 &
  // ~1 = 6 bytes, which is three characters.
  ULONG room = (length - offsetof(FILE_NAME_INFORMATION, FileName)) & ~1u;
  // FileNameLength always holds the full size, so a caller told STATUS_BUFFER_OVERFLOW learns what
  // to allocate. For an 8-character name (16 bytes) in that 11-byte buffer, 6 bytes are copied,
  // written is 10 and the status is STATUS_BUFFER_OVERFLOW.
  record->FileNameLength = bytes;
  ULONG copied = bytes <= room ? bytes : room;
  std::memcpy(record->FileName, name.Data(), copied);
  *written = offsetof(FILE_NAME_INFORMATION, FileName) + copied;
  return copied < bytes ? STATUS_BUFFER_OVERFLOW : STATUS_SUCCESS;
}

NTSTATUS Query(FileObject& file, void* information, ULONG length, FILE_INFORMATION_CLASS c,
               ULONG* written) {
  // Only the classes that return attributes or times demand FILE_READ_ATTRIBUTES. Standard,
  // internal, EA, access, name and position queries work with any access.
  bool needsAttributes = c == FileBasicInformation || c == FileNetworkOpenInformation ||
                         c == FileAttributeTagInformation;
  if (needsAttributes && !(file.access & FILE_READ_ATTRIBUTES)) return STATUS_ACCESS_DENIED;
  if (c == FileNameInformation) return QueryName(file, information, length, written);
  // These classes need no file system call. Access comes from the handle, EA size is always 0, and
  // the position is read under FileLock because reads and writes move it.
  if (c == FileAccessInformation) {
    static_cast<FILE_ACCESS_INFORMATION*>(information)->AccessFlags = file.access;
  } else if (c == FileEaInformation) {
    static_cast<FILE_EA_INFORMATION*>(information)->EaSize = 0;
  } else if (c == FilePositionInformation) {
    std::lock_guard<std::mutex> lock(FileLock());
    static_cast<FILE_POSITION_INFORMATION*>(information)->CurrentByteOffset.QuadPart =
        static_cast<int64_t>(file.position);
  } else {
    // The remaining classes share one read of the file's facts, and a failure there returns before
    // any field is written.
    FileFacts facts;
    NTSTATUS status = FactsOf(file, facts);
    if (status != STATUS_SUCCESS) return status;
    switch (c) {
      case FileBasicInformation:
        FillBasic(facts, *static_cast<FILE_BASIC_INFORMATION*>(information));
        break;
      case FileStandardInformation: {
        auto* standard = static_cast<FILE_STANDARD_INFORMATION*>(information);
        std::memset(standard, 0, sizeof *standard);
        standard->AllocationSize.QuadPart = facts.allocationSize;
        standard->EndOfFile.QuadPart = facts.endOfFile;
        standard->NumberOfLinks = facts.links;
        // Delete-pending state lives on the shared node, not in the facts the file system gives.
        standard->DeletePending = IsDeletePending(file);
        standard->Directory = facts.isDirectory;
        break;
      }
      case FileInternalInformation:
        static_cast<FILE_INTERNAL_INFORMATION*>(information)->IndexNumber.QuadPart =
            static_cast<int64_t>(facts.inode);
        break;
      case FileNetworkOpenInformation: {
        auto* open = static_cast<FILE_NETWORK_OPEN_INFORMATION*>(information);
        std::memset(open, 0, sizeof *open);
        open->CreationTime.QuadPart = facts.creationTime;
        open->LastAccessTime.QuadPart = facts.lastAccessTime;
        open->LastWriteTime.QuadPart = facts.lastWriteTime;
        open->ChangeTime.QuadPart = facts.changeTime;
        open->AllocationSize.QuadPart = facts.allocationSize;
        open->EndOfFile.QuadPart = facts.endOfFile;
        open->FileAttributes = facts.attributes;
        break;
      }
      case FileAttributeTagInformation: {
        auto* tag = static_cast<FILE_ATTRIBUTE_TAG_INFORMATION*>(information);
        tag->FileAttributes = facts.attributes;
        tag->ReparseTag = facts.reparseTag;
        break;
      }
      default: return STATUS_INVALID_INFO_CLASS;
    }
  }
  *written = QueryRecordSize(c);
  return STATUS_SUCCESS;
}

// A descriptor through which times can be set even when the handle holds an O_PATH one.
int UtimensOf(FileObject& file, const struct timespec times[2]) {
  // A handle on a symbolic link changes the link's own times, not its target's.
  if (file.isSymlink) {
    GrowBuffer<char> path;
    if (!CopyPath(file, path)) return -1;
    return utimensat(AT_FDCWD, path.Data(), times, AT_SYMLINK_NOFOLLOW);
  }
  if (futimens(file.fd, times) == 0) return 0;
  // Only EBADF, as futimens gives for an O_PATH descriptor, is retried through the descriptor's
  // /proc/self/fd entry, which utimensat follows to the open file. Other errors return -1 with
  // errno set.
  if (errno != EBADF) return -1;
  char link[40];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", file.fd);
  return utimensat(AT_FDCWD, link, times, 0);
}

// A time of 0, -1 or -2 leaves that time as it is; SetBasic refuses anything below -2.
bool LeavesUnchanged(int64_t time) { return time == 0 || time == -1 || time == -2; }

NTSTATUS SetBasic(FileObject& file, const FILE_BASIC_INFORMATION& basic) {
  // Every check runs before any change, so an invalid record leaves the file untouched. A device
  // handle passes the checks and then changes nothing.
  if (!(file.access & FILE_WRITE_ATTRIBUTES)) return STATUS_ACCESS_DENIED;
  const int64_t times[4] = {basic.CreationTime.QuadPart, basic.LastAccessTime.QuadPart,
                            basic.LastWriteTime.QuadPart, basic.ChangeTime.QuadPart};
  for (int64_t t : times)
    if (t < -2) return STATUS_INVALID_PARAMETER;
  ULONG attributes = basic.FileAttributes;
  if (attributes & ~(kSettableAttributes | FILE_ATTRIBUTE_DIRECTORY)) return STATUS_INVALID_PARAMETER;
  // FILE_ATTRIBUTE_DIRECTORY may be passed only when the handle already is a directory.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !file.isDirectory) return STATUS_INVALID_PARAMETER;
  if ((attributes & FILE_ATTRIBUTE_TEMPORARY) && file.isDirectory) return STATUS_INVALID_PARAMETER;
  if (file.isDevice) return STATUS_SUCCESS;

  // Access and write times go through one utimens call, with UTIME_OMIT for whichever is left
  // unchanged. For example, LastAccessTime 0 with a real LastWriteTime sets only the modification
  // time.
  if (!LeavesUnchanged(times[1]) || !LeavesUnchanged(times[2])) {
    struct timespec linux[2];
    linux[0] = LeavesUnchanged(times[1]) ? timespec{0, UTIME_OMIT} : TimespecFromFileTime(times[1]);
    linux[1] = LeavesUnchanged(times[2]) ? timespec{0, UTIME_OMIT} : TimespecFromFileTime(times[2]);
    if (UtimensOf(file, linux) != 0) return StatusFromErrno(errno);
  }
  if (file.isSymlink) return STATUS_SUCCESS;  // Linux keeps no user attributes on links
  NTSTATUS status = STATUS_SUCCESS;
  // The remaining steps work on the descriptor and stop at the first failure. Attributes of 0 mean
  // no change, not clearing them all.
  if (!LeavesUnchanged(times[0])) status = WriteCreationTime(file.fd, times[0]);
  if (status == STATUS_SUCCESS && attributes != 0) status = WriteAttributes(file.fd, attributes);
  if (status == STATUS_SUCCESS) {
    if (!LeavesUnchanged(times[3]))
      status = WriteChangeTime(file.fd, times[3]);
    else if (!LeavesUnchanged(times[1]) || !LeavesUnchanged(times[2]) || attributes != 0)
      ForgetChangeTime(file.fd);  // the change shows as Linux's ctime, which it just moved
  }
  return status;
}

NTSTATUS SetDisposition(FileObject& file, bool deleteFile) {
  // Deleting needs DELETE access and a non-device handle. The read-only and non-empty-directory
  // checks run when the flag is set, and are skipped when clearing it or on a symbolic link.
  if (!(file.access & DELETE)) return STATUS_ACCESS_DENIED;
  if (file.isDevice) return STATUS_INVALID_PARAMETER;
  GrowBuffer<char> path;
  if (!CopyPath(file, path)) return STATUS_NO_MEMORY;
  if (deleteFile && !file.isSymlink) {
    struct stat st;
    if (fstat(file.fd, &st) != 0) return StatusFromErrno(errno);
    if (ReadAttributesOfDescriptor(file.fd, st) & FILE_ATTRIBUTE_READONLY) return STATUS_CANNOT_DELETE;
    if (file.isDirectory && DirectoryHasEntries(path.Data())) return STATUS_DIRECTORY_NOT_EMPTY;
  }
  std::lock_guard<std::mutex> lock(FileLock());
  // A handle detached from its node has been closed, so its flag can no longer be set.
  if (file.node == nullptr) return STATUS_FILE_CLOSED;
  // Nothing is removed here. DetachHandle removes the recorded path when the node's last handle
  // detaches with deletePending still set, so clearing the flag before then cancels the delete.
  file.node->deletePending = deleteFile;
  if (deleteFile && !file.node->deletePath.Assign(path.Data(), path.Size())) return STATUS_NO_MEMORY;
  return STATUS_SUCCESS;
}

NTSTATUS SetEndOfFile(FileObject& file, int64_t size, bool allocationOnly) {
  if (!(file.access & FILE_WRITE_DATA)) return STATUS_ACCESS_DENIED;
  if (size < 0) return STATUS_INVALID_PARAMETER;
  if (file.isDirectory || file.isSymlink) return STATUS_INVALID_PARAMETER;
  if (file.isDevice) return STATUS_SUCCESS;
  struct stat st;
  if (fstat(file.fd, &st) != 0) return StatusFromErrno(errno);
  // An allocation size at or past the current end changes nothing, while a smaller one truncates
  // the file just like an end-of-file change.
  if (allocationOnly && size >= st.st_size) return STATUS_SUCCESS;
  // Only shrinking is checked against mapped views, using the new size rounded up to 4096 bytes.
  // For example, size 5000 asks AnyViewBeyond about 8192.
  if (size < st.st_size && AnyViewBeyond(st.st_dev, st.st_ino, (size + 4095) & ~int64_t{4095}))
    return STATUS_USER_MAPPED_FILE;
  if (ftruncate(file.fd, size) != 0) return StatusFromErrno(errno);
  return STATUS_SUCCESS;
}

NTSTATUS Set(FileObject& file, void* information, ULONG length, FILE_INFORMATION_CLASS c) {
  switch (c) {
    case FileBasicInformation:
      return SetBasic(file, *static_cast<FILE_BASIC_INFORMATION*>(information));
    case FileRenameInformation:
    case FileLinkInformation:
      return RenameOrLink(file, static_cast<FILE_RENAME_INFORMATION*>(information), length,
                          c == FileLinkInformation);
    case FileDispositionInformation:
      return SetDisposition(file, static_cast<FILE_DISPOSITION_INFORMATION*>(information)->DeleteFile != 0);
    case FilePositionInformation: {
      int64_t position = static_cast<FILE_POSITION_INFORMATION*>(information)->CurrentByteOffset.QuadPart;
      // Negative positions are refused. The position is stored under FileLock because reads and
      // writes update it too.
      if (position < 0) return STATUS_INVALID_PARAMETER;
      std::lock_guard<std::mutex> lock(FileLock());
      file.position = static_cast<uint64_t>(position);
      return STATUS_SUCCESS;
    }
    case FileAllocationInformation:
      return SetEndOfFile(file, static_cast<FILE_ALLOCATION_INFORMATION*>(information)->AllocationSize.QuadPart, true);
    case FileEndOfFileInformation:
      return SetEndOfFile(file, static_cast<FILE_END_OF_FILE_INFORMATION*>(information)->EndOfFile.QuadPart, false);
    default:
      return STATUS_INVALID_INFO_CLASS;
  }
}

}  // namespace
}  // namespace qelnt

using namespace qelnt;

NTSTATUS ZwQueryInformationFile(HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus, PVOID information,
                                ULONG length, FILE_INFORMATION_CLASS informationClass) {
  TraceCall call("ZwQueryInformationFile");
  call.InfoClass(informationClass);
  call.Length(length);
  // RunFileQuery receives the class's fixed record size from QueryRecordSize, 0 for classes Query
  // cannot fill.
  return RunFileQuery(call, fileHandle, ioStatus, information, length,
                      QueryRecordSize(informationClass), [&](FileObject& file, ULONG* written) {
                        return Query(file, information, length, informationClass, written);
                      });
}

NTSTATUS ZwSetInformationFile(HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus, PVOID information,
                              ULONG length, FILE_INFORMATION_CLASS informationClass) {
  TraceCall call("ZwSetInformationFile");
  call.InfoClass(informationClass);
  call.Length(length);
  // The rename or link target is traced only when the whole fixed record is present. Its length is
  // clamped to the bytes actually after FileName, then halved to count WCHARs.
  if ((informationClass == FileRenameInformation || informationClass == FileLinkInformation) &&
      information != nullptr && length >= sizeof(FILE_RENAME_INFORMATION)) {
    auto* rename = static_cast<FILE_RENAME_INFORMATION*>(information);
    ULONG room = length - offsetof(FILE_RENAME_INFORMATION, FileName);
    call.Name(rename->FileName, (rename->FileNameLength <= room ? rename->FileNameLength : room) / 2);
  }
  NTSTATUS status;
  // An injected fault fills the status block, when one was given, and ends the call before any
  // check.
  if (call.Faulted(&status)) {
    if (ioStatus != nullptr) ioStatus->u.Status = status, ioStatus->Information = 0;
    return call.Done(status);
  }
  // Checks run in this order: class, length, pointers, then handle. These early failures leave the
  // status block unwritten.
  ULONG needed = SetRecordSize(informationClass);
  if (needed == 0) return call.Done(STATUS_INVALID_INFO_CLASS);
  if (length < needed) return call.Done(STATUS_INFO_LENGTH_MISMATCH);
  if (information == nullptr || ioStatus == nullptr) return call.Done(STATUS_ACCESS_VIOLATION);
  FileRef file(fileHandle);
  status = file.get() == nullptr ? file.status() : Set(*file.get(), information, length, informationClass);
  ioStatus->u.Status = status;
  ioStatus->Information = 0;
  return call.Done(status);
}

NTSTATUS ZwQueryAttributesFile(OBJECT_ATTRIBUTES* objectAttributes, FILE_BASIC_INFORMATION* information) {
  TraceCall call("ZwQueryAttributesFile");
  // The name is traced only when the attributes block has the expected size and its string passes
  // CheckUnicodeString.
  if (objectAttributes != nullptr && objectAttributes->Length == sizeof(OBJECT_ATTRIBUTES) &&
      CheckUnicodeString(objectAttributes->ObjectName) == STATUS_SUCCESS)
    call.Name(objectAttributes->ObjectName);
  NTSTATUS status;
  if (call.Faulted(&status)) return call.Done(status);
  if (information == nullptr) return call.Done(STATUS_ACCESS_VIOLATION);
  ResolvedName name;
  status = ResolveObjectAttributes(objectAttributes, name);
  if (status != STATUS_SUCCESS) return call.Done(status);
  FileFacts facts;
  if (name.nullDevice) {
    facts.attributes = FILE_ATTRIBUTE_NORMAL;
  } else {
    status = ReadFactsOfPath(name.path.Data(), facts);
    if (status != STATUS_SUCCESS) return call.Done(status);
    // A name ending in a separator must name a directory; on a non-directory it fails with
    // STATUS_OBJECT_NAME_INVALID.
    if (name.trailingSeparator && !facts.isDirectory) return call.Done(STATUS_OBJECT_NAME_INVALID);
    struct stat st;
    // The node found by lstat's device and inode, under FileLock, tells whether an open handle has
    // marked the file for deletion. If lstat fails, this check is skipped.
    if (lstat(name.path.Data(), &st) == 0) {
      std::lock_guard<std::mutex> lock(FileLock());
      FileNode* node = FindNode(st.st_dev, st.st_ino);
      if (node != nullptr && node->deletePending) return call.Done(STATUS_DELETE_PENDING);
    }
  }
  FillBasic(facts, *information);
  return call.Done(STATUS_SUCCESS);
}
