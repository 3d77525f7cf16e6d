// The state of a directory listing kept on its handle between ZwQueryDirectoryFile calls: the
// pattern of the first call and a sorted snapshot of the names taken when the scan starts.
#pragma once

#include "grow_buffer.h"
#include "platform/nt_types.h"

namespace qelnt {

struct DirectoryEntry {
  char* linuxName;  // as Linux spells it
  WCHAR* name;      // UTF-16, terminated
  size_t length;    // characters of `name`
};

struct DirectoryScan {
  GrowBuffer<WCHAR> pattern;  // upper-cased; "*" when none was given
  DirectoryEntry* entries = nullptr;
  size_t count = 0;
  size_t next = 0;           // the next entry to consider
  bool returnedAny = false;  // some entry was returned since the scan (re)started
};

void FreeDirectoryScan(DirectoryScan* scan);
// Frees the snapshot and leaves the pattern.
void ClearSnapshot(DirectoryScan& scan);
// Replaces the snapshot with the entries of the directory open as `fd`: "." and ".." first,
// then the names in upper-cased UTF-16 order (the order NTFS lists them in).
NTSTATUS TakeSnapshot(DirectoryScan& scan, int fd);

}  // namespace qelnt
