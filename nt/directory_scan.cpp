// Directory snapshots. The names are read once per scan so that a listing is stable while the
// caller walks it, as an NTFS listing is.
#include "directory_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/nt_status.h"
#include "status_from_errno.h"
#include "utf.h"

namespace qelnt {
namespace {

// "." sorts first, ".." second, then every other name.
int Rank(const DirectoryEntry& e) {
  if (e.length == 1 && e.name[0] == '.') return 0;
  if (e.length == 2 && e.name[0] == '.' && e.name[1] == '.') return 1;
  return 2;
}

int Compare(const void* a, const void* b) {
  const auto& x = *static_cast<const DirectoryEntry*>(a);
  const auto& y = *static_cast<const DirectoryEntry*>(b);
  int rx = Rank(x), ry = Rank(y);
  if (rx != ry) return rx - ry;
  // Names compare by upper-cased UTF-16 unit; when one is a prefix of the other, the shorter comes
  // first.
  size_t n = x.length < y.length ? x.length : y.length;
  for (size_t i = 0; i < n; ++i) {
    WCHAR cx = UpcaseChar(x.name[i]), cy = UpcaseChar(y.name[i]);
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  if (x.length != y.length) return x.length < y.length ? -1 : 1;
  // Names equal apart from case fall back to Linux byte order, which makes the order total: "B"
  // precedes "b".
  return std::strcmp(x.linuxName, y.linuxName);
}

}  // namespace

void ClearSnapshot(DirectoryScan& scan) {
  for (size_t i = 0; i < scan.count; ++i) {
    std::free(scan.entries[i].linuxName);
    std::free(scan.entries[i].name);
  }
  std::free(scan.entries);
  scan.entries = nullptr;
  // The pattern and returnedAny are kept; only the cursor goes back to the start.
  scan.count = scan.next = 0;
}

void FreeDirectoryScan(DirectoryScan* scan) {
  if (scan == nullptr) return;
  ClearSnapshot(*scan);
  delete scan;
}

NTSTATUS TakeSnapshot(DirectoryScan& scan, int fd) {
  ClearSnapshot(scan);
  // A fresh descriptor for the same directory lets closedir close it without closing the handle's
  // fd, and reading starts from the first entry.
  int copy = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return StatusFromErrno(errno);
  DIR* directory = fdopendir(copy);
  if (directory == nullptr) {
    NTSTATUS status = StatusFromErrno(errno);
    close(copy);
    return status;
  }
  size_t capacity = 0;
  NTSTATUS status = STATUS_SUCCESS;
  while (struct dirent* item = readdir(directory)) {
    if (scan.count == capacity) {
      // Capacity grows 16, 40, 76 and so on, by half plus 16 each time.
      size_t grown = capacity + capacity / 2 + 16;
      auto* bigger = static_cast<DirectoryEntry*>(std::realloc(scan.entries, grown * sizeof(DirectoryEntry)));
      if (bigger == nullptr) {
        status = STATUS_NO_MEMORY;
        break;
      }
      scan.entries = bigger;
      capacity = grown;
    }
    GrowBuffer<WCHAR> name;
    size_t n = std::strlen(item->d_name);
    char* linuxName = static_cast<char*>(std::malloc(n + 1));
    if (linuxName == nullptr || !AppendUtf16(name, item->d_name, n) || !name.Reserve(1)) {
      std::free(linuxName);
      status = STATUS_NO_MEMORY;
      break;
    }
    std::memcpy(linuxName, item->d_name, n + 1);
    DirectoryEntry& entry = scan.entries[scan.count++];
    entry.linuxName = linuxName;
    entry.length = name.Size();
    entry.name = name.Release();
  }
  closedir(directory);
  if (status != STATUS_SUCCESS) {
    // A failed read frees the entries gathered so far and leaves an empty snapshot.
    ClearSnapshot(scan);
    return status;
  }
  if (scan.count > 1) std::qsort(scan.entries, scan.count, sizeof(DirectoryEntry), Compare);
  return STATUS_SUCCESS;
}

}  // namespace qelnt
