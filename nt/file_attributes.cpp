// DOS attributes and times over stat and extended attributes. Descriptors opened with O_PATH
// cannot use the f*xattr calls; their /proc/self/fd link reaches the same file.
#include "file_attributes.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/nt_file.h"
#include "platform/nt_status.h"
#include "status_from_errno.h"

namespace qelnt {
namespace {

constexpr char kAttributesName[] = "user.qel.dosattrib";
constexpr char kCreationName[] = "user.qel.crtime";
constexpr char kChangeName[] = "user.qel.chtime";
constexpr int64_t kUnixEpoch = 116444736000000000LL;  // 1970-01-01 in 100 ns since 1601

// The change-time record: the time, then the data's last write time and size when it was set.
struct ChangeRecord {
  int64_t changeTime;
  int64_t lastWrite;
  int64_t size;
};

// fgetxattr fails with EBADF on an O_PATH descriptor, so the call is retried through
// /proc/self/fd/N, which names the same file. Callers treat any length other than the exact size
// as "not stored".
ssize_t GetAttribute(int fd, const char* name, void* value, size_t size) {
  ssize_t n = fgetxattr(fd, name, value, size);
  if (n < 0 && errno == EBADF) {
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    n = getxattr(link, name, value, size);
  }
  return n;
}

// Same EBADF fallback as GetAttribute; flags 0 create the attribute or replace it.
int SetAttribute(int fd, const char* name, const void* value, size_t size) {
  int rc = fsetxattr(fd, name, value, size, 0);
  if (rc < 0 && errno == EBADF) {
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    rc = setxattr(link, name, value, size, 0);
  }
  return rc;
}

// ENOTSUP and EPERM both mean the file system refuses the attribute; writers then degrade instead
// of failing.
bool Unsupported(int error) { return error == ENOTSUP || error == EPERM; }

// Tries in order: the stored xattr, statx's birth time (an empty path with AT_EMPTY_PATH means the
// descriptor itself), and last the earlier of mtime and ctime.
int64_t CreationTimeOf(int fd, const struct stat& st) {
  int64_t stored;
  if (GetAttribute(fd, kCreationName, &stored, sizeof stored) == sizeof stored) return stored;
  struct statx sx;
  if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 &&
      (sx.stx_mask & STATX_BTIME) != 0) {
    struct timespec birth = {static_cast<time_t>(sx.stx_btime.tv_sec),
                             static_cast<long>(sx.stx_btime.tv_nsec)};
    return FileTimeFromTimespec(birth);
  }
  int64_t write = FileTimeFromTimespec(st.st_mtim), change = FileTimeFromTimespec(st.st_ctim);
  return write < change ? write : change;
}

// fd < 0 means there is no descriptor: the creation time falls back to the last write time, any
// stored change time is ignored, and attributes come from the mode alone.
void FillFacts(int fd, const struct stat& st, bool isSymlink, bool targetIsDirectory,
               FileFacts& facts) {
  facts.lastAccessTime = FileTimeFromTimespec(st.st_atim);
  facts.lastWriteTime = FileTimeFromTimespec(st.st_mtim);
  facts.changeTime = FileTimeFromTimespec(st.st_ctim);
  facts.creationTime = fd >= 0 ? CreationTimeOf(fd, st) : facts.lastWriteTime;
  facts.isDirectory = S_ISDIR(st.st_mode) || (isSymlink && targetIsDirectory);
  facts.endOfFile = S_ISREG(st.st_mode) ? st.st_size : 0;
  // st_blocks counts 512-byte units, whatever the file system's block size.
  facts.allocationSize = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_blocks) * 512 : 0;
  // Linux counts a directory's "." and its subdirectories' ".." as links; it has one name.
  facts.links = S_ISDIR(st.st_mode) ? 1 : static_cast<ULONG>(st.st_nlink);
  facts.inode = st.st_ino;
  // A stored change time applies only while both the recorded last write time and size still
  // match. A data write moves mtime, so Linux's ctime shows again.
  ChangeRecord record;
  if (fd >= 0 && GetAttribute(fd, kChangeName, &record, sizeof record) == sizeof record &&
      record.lastWrite == facts.lastWriteTime && record.size == st.st_size)
    facts.changeTime = record.changeTime;
  if (isSymlink) {
    facts.attributes = FILE_ATTRIBUTE_REPARSE_POINT | (targetIsDirectory ? FILE_ATTRIBUTE_DIRECTORY : 0);
    facts.reparseTag = IO_REPARSE_TAG_SYMLINK;
  } else {
    facts.attributes = fd >= 0 ? ReadAttributesOfDescriptor(fd, st)
                               : (S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace

// For example, tv_sec 1 and tv_nsec 250 give kUnixEpoch + 10000000 + 2; the remainder below 100 ns
// is dropped.
int64_t FileTimeFromTimespec(const struct timespec& time) {
  return kUnixEpoch + static_cast<int64_t>(time.tv_sec) * 10000000 + time.tv_nsec / 100;
}

// Rounds toward minus infinity so tv_nsec stays in range. Units of -5 give seconds 0 and rest -5,
// which becomes seconds -1 and rest 9999995, that is tv_nsec 999999500.
struct timespec TimespecFromFileTime(int64_t fileTime) {
  int64_t units = fileTime - kUnixEpoch;
  int64_t seconds = units / 10000000, rest = units % 10000000;
  if (rest < 0) rest += 10000000, --seconds;
  struct timespec time;
  time.tv_sec = static_cast<time_t>(seconds);
  time.tv_nsec = static_cast<long>(rest * 100);
  return time;
}

// A stored value is masked to the settable bits with NORMAL removed. The directory bit comes from
// the mode. An empty result is reported as FILE_ATTRIBUTE_NORMAL.
ULONG ReadAttributesOfDescriptor(int fd, const struct stat& st) {
  uint32_t stored = 0;
  ULONG attributes;
  if (GetAttribute(fd, kAttributesName, &stored, sizeof stored) == sizeof stored) {
    attributes = stored & kSettableAttributes & ~FILE_ATTRIBUTE_NORMAL;
  } else {
    // A file Linux made: read-only is the missing owner write permission.
    attributes = S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0 ? FILE_ATTRIBUTE_READONLY : 0;
  }
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

NTSTATUS ReadFactsOfDescriptor(int fd, FileFacts& facts) {
  struct stat st;
  if (fstat(fd, &st) != 0) return StatusFromErrno(errno);
  FillFacts(fd, st, false, false, facts);
  return STATUS_SUCCESS;
}

// lstat keeps a final link itself. For a link, stat on the target only decides the directory bit.
// When the O_PATH open fails, the facts still come from the mode with no descriptor.
NTSTATUS ReadFactsOfPath(const char* path, FileFacts& facts) {
  struct stat st;
  if (lstat(path, &st) != 0) return errno == ENOENT ? StatusForMissing(path) : StatusFromErrno(errno);
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    FillFacts(-1, st, true, stat(path, &target) == 0 && S_ISDIR(target.st_mode), facts);
    return STATUS_SUCCESS;
  }
  int fd = open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    FillFacts(-1, st, false, false, facts);
    return STATUS_SUCCESS;
  }
  FillFacts(fd, st, false, false, facts);
  close(fd);
  return STATUS_SUCCESS;
}

// When the xattr cannot be stored, only the read-only bit survives: setting it removes every write
// permission, and clearing it adds the owner's. Directories and special files then keep their
// mode.
NTSTATUS WriteAttributes(int fd, ULONG attributes) {
  uint32_t stored = attributes & kSettableAttributes & ~FILE_ATTRIBUTE_NORMAL;
  if (SetAttribute(fd, kAttributesName, &stored, sizeof stored) == 0) {
    // A file Linux made read-only (no owner write permission) becomes writable when the
    // attribute is cleared, or clearing it would not let anyone write.
    struct stat st;
    if (!(stored & FILE_ATTRIBUTE_READONLY) && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        !(st.st_mode & S_IWUSR)) {
      char link[40];
      std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
      // fchmod fails on an O_PATH descriptor, so chmod through the /proc link is tried; the result
      // is ignored because the attribute is already stored.
      if (fchmod(fd, (st.st_mode | S_IWUSR) & 07777) != 0) (void)chmod(link, (st.st_mode | S_IWUSR) & 07777);
    }
    return STATUS_SUCCESS;
  }
  if (!Unsupported(errno)) return StatusFromErrno(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) return StatusFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return STATUS_SUCCESS;
  mode_t mode = (stored & FILE_ATTRIBUTE_READONLY) != 0 ? st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)
                                                         : st.st_mode | S_IWUSR;
  // Skips chmod when the permission bits would not change.
  if ((mode & 07777) == (st.st_mode & 07777)) return STATUS_SUCCESS;
  char link[40];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  if (fchmod(fd, mode & 07777) != 0 && chmod(link, mode & 07777) != 0) return StatusFromErrno(errno);
  return STATUS_SUCCESS;
}

NTSTATUS WriteCreationTime(int fd, int64_t fileTime) {
  if (SetAttribute(fd, kCreationName, &fileTime, sizeof fileTime) == 0 || Unsupported(errno))
    return STATUS_SUCCESS;
  return StatusFromErrno(errno);
}

// Records the current mtime and size next to the time, so FillFacts can tell whether the data
// changed since.
NTSTATUS WriteChangeTime(int fd, int64_t fileTime) {
  struct stat st;
  if (fstat(fd, &st) != 0) return StatusFromErrno(errno);
  ChangeRecord record = {fileTime, FileTimeFromTimespec(st.st_mtim), st.st_size};
  if (SetAttribute(fd, kChangeName, &record, sizeof record) == 0 || Unsupported(errno))
    return STATUS_SUCCESS;
  return StatusFromErrno(errno);
}

// Errors other than EBADF, such as no stored attribute, are ignored.
void ForgetChangeTime(int fd) {
  if (fremovexattr(fd, kChangeName) != 0 && errno == EBADF) {
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    (void)removexattr(link, kChangeName);
  }
}

}  // namespace qelnt
