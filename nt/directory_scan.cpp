// Releasing directory-listing state.
#include "directory_scan.h"

#include <cstdlib>

namespace qelnt {

void ClearSnapshot(DirectoryScan& scan) {
  for (size_t i = 0; i < scan.count; ++i) {
    if (scan.linuxNames != nullptr) std::free(scan.linuxNames[i]);
    if (scan.names != nullptr) std::free(scan.names[i]);
  }
  std::free(scan.linuxNames);
  std::free(scan.names);
  std::free(scan.nameLengths);
  scan.linuxNames = nullptr;
  scan.names = nullptr;
  scan.nameLengths = nullptr;
  scan.count = scan.next = 0;
}

void FreeDirectoryScan(DirectoryScan* scan) {
  if (scan == nullptr) return;
  ClearSnapshot(*scan);
  delete scan;
}

}  // namespace qelnt
