// What Windows reports about a file, built from Linux's stat and the "user.qel.*" extended
// attributes that keep what Linux lacks: DOS attributes, the creation time and a change time
// that was set explicitly.
#pragma once

#include <sys/stat.h>

#include "platform/nt_types.h"

namespace qelnt {

// Attributes a caller may set (the rest are reported by the file system).
constexpr ULONG kSettableAttributes = 0x0001 | 0x0002 | 0x0004 | 0x0020 | 0x0080 | 0x0100 |
                                      0x1000 | 0x2000;  // RO, H, S, A, NORMAL, TEMP, OFFLINE, NCI

struct FileFacts {
  int64_t creationTime = 0, lastAccessTime = 0, lastWriteTime = 0, changeTime = 0;
  int64_t endOfFile = 0, allocationSize = 0;
  ULONG attributes = 0;
  ULONG reparseTag = 0;
  ULONG links = 0;
  bool isDirectory = false;
  uint64_t inode = 0;
};

// 100-nanosecond units since 1601 from a Linux time, and back.
int64_t FileTimeFromTimespec(const struct timespec& time);
struct timespec TimespecFromFileTime(int64_t fileTime);

// Facts of an open descriptor (which may be an O_PATH one) of a file that is not a symbolic link.
NTSTATUS ReadFactsOfDescriptor(int fd, FileFacts& facts);
// Facts of a named file without following a final symbolic link (a link answers for itself,
// with FILE_ATTRIBUTE_REPARSE_POINT, and FILE_ATTRIBUTE_DIRECTORY when it leads to one).
NTSTATUS ReadFactsOfPath(const char* path, FileFacts& facts);
// The DOS attributes of a file (with FILE_ATTRIBUTE_DIRECTORY or FILE_ATTRIBUTE_NORMAL as
// Windows reports them).
ULONG ReadAttributesOfDescriptor(int fd, const struct stat& st);

// Stores DOS attributes (settable ones). Where the file system refuses extended attributes the
// read-only bit becomes the owner's write permission and the rest is dropped.
NTSTATUS WriteAttributes(int fd, ULONG attributes);
// Stores the creation time (ignored where extended attributes are refused, as on a file
// system without creation times).
NTSTATUS WriteCreationTime(int fd, int64_t fileTime);
// Stores a change time; it holds until the file's data or size changes.
NTSTATUS WriteChangeTime(int fd, int64_t fileTime);
// Forgets a stored change time, so Linux's ctime shows again.
void ForgetChangeTime(int fd);

}  // namespace qelnt
