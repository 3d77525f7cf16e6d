// The state of a directory listing kept on its handle between ZwQueryDirectoryFile calls: the
// pattern of the first call and a sorted snapshot of the names taken when the scan starts.
#pragma once

#include "grow_buffer.h"
#include "platform/nt_types.h"

namespace qelnt {

struct DirectoryScan {
  GrowBuffer<WCHAR> pattern;  // upper-cased; empty means every name
  char** linuxNames = nullptr;  // as Linux spells them
  WCHAR** names = nullptr;      // UTF-16, terminated
  size_t* nameLengths = nullptr;
  size_t count = 0;
  size_t next = 0;             // the next entry to consider
  bool returnedAny = false;    // some entry matched since the scan (re)started
};

void FreeDirectoryScan(DirectoryScan* scan);
// Frees the snapshot and leaves the pattern.
void ClearSnapshot(DirectoryScan& scan);

}  // namespace qelnt
