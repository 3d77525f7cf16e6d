// The table of drive letters. Lookups take a lock because tests remap drives while other
// threads may resolve names.
#include "drive_map.h"

#include <cstring>
#include <mutex>

#include "platform/nt_status.h"
#include "platform/nt_test_hooks.h"
#include "utf.h"

namespace qelnt {
namespace {

// Guards gDrives and gInitialized; every function that reads or changes the table takes it and
// then calls InitializeLocked.
std::mutex gDriveLock;
// Linux directory of each letter without its trailing "/" ("" is the root); null: unmapped.
char* gDrives[26] = {};
bool gInitialized = false;

// Called only with gDriveLock held. On first use it maps C: to an empty string, which the table
// reads as the root "/"; every other letter stays null, meaning unmapped.
void InitializeLocked() {
  if (gInitialized) return;
  gInitialized = true;
  gDrives[2] = static_cast<char*>(std::calloc(1, 1));  // C: is "/"
}

// Folds lowercase to uppercase by subtracting 32, then returns 0..25, so 'c' becomes 'C' and gives
// 2. Any other character gives -1.
int IndexOf(WCHAR letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<WCHAR>(letter - 32);
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

}  // namespace

bool AppendDriveDirectory(WCHAR letter, GrowBuffer<char>& out) {
  int index = IndexOf(letter);
  if (index < 0) return false;
  std::lock_guard<std::mutex> lock(gDriveLock);
  InitializeLocked();
  if (gDrives[index] == nullptr) return false;
  return out.Append(gDrives[index], std::strlen(gDrives[index]));
}

// A drive matches only when its directory is a prefix of `path` followed by '/' or the end, so
// "/tmp" does not claim "/tmpx". The root entry "" has length 0 and matches every absolute path,
// so a drive mapped to "/tmp" (length 4) wins for "/tmp/x". `prefixLength` is left untouched when
// nothing matches.
WCHAR DriveOfLinuxPath(const char* path, size_t* prefixLength) {
  std::lock_guard<std::mutex> lock(gDriveLock);
  InitializeLocked();
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    if (gDrives[i] == nullptr) continue;
    size_t n = std::strlen(gDrives[i]);
    if (std::strncmp(path, gDrives[i], n) != 0 || (path[n] != '/' && path[n] != 0)) continue;
    // Strict ">" keeps the lowest letter when two drives map the same directory.
    if (best < 0 || n > bestLength) best = i, bestLength = n;
  }
  if (best < 0) return 0;
  *prefixLength = bestLength;
  return static_cast<WCHAR>('A' + best);
}

// For example, "/tmp/x" with only C: mapped gives prefix 0 and appends "C:\". Leading slashes are
// skipped, leaving "tmp/x", which becomes "tmp\x", so the result is "C:\tmp\x". On failure,
// partial text may remain in `out`.
bool AppendDosFormOfLinuxPath(const char* path, GrowBuffer<WCHAR>& out) {
  size_t prefix = 0;
  WCHAR drive = DriveOfLinuxPath(path, &prefix);
  if (drive == 0) return false;
  WCHAR root[3] = {drive, ':', '\\'};
  if (!out.Append(root, 3)) return false;
  const char* rest = path + prefix;
  while (*rest == '/') ++rest;
  size_t start = out.Size();
  if (!AppendUtf16(out, rest, std::strlen(rest))) return false;
  for (size_t i = start; i < out.Size(); ++i)
    if (out[i] == '/') out[i] = '\\';
  while (out.Size() > 3 && out.Last() == '\\') out.Truncate(out.Size() - 1);
  return true;
}

}  // namespace qelnt

// Test hook. A null directory unmaps the letter; a relative one is refused. Trailing slashes are
// stripped, so "/" is stored as "", the root form. The copy is allocated before the lock is taken,
// and the old entry is freed under it.
NTSTATUS QelNtTest_MapDrive(WCHAR letter, const char* linuxDirectory) {
  int index = qelnt::IndexOf(letter);
  if (index < 0 || (linuxDirectory != nullptr && linuxDirectory[0] != '/'))
    return STATUS_INVALID_PARAMETER;
  char* copy = nullptr;
  if (linuxDirectory != nullptr) {
    size_t n = std::strlen(linuxDirectory);
    while (n > 0 && linuxDirectory[n - 1] == '/') --n;
    copy = static_cast<char*>(std::malloc(n + 1));
    if (copy == nullptr) return STATUS_NO_MEMORY;
    std::memcpy(copy, linuxDirectory, n);
    copy[n] = 0;
  }
  std::lock_guard<std::mutex> lock(qelnt::gDriveLock);
  qelnt::InitializeLocked();
  std::free(qelnt::gDrives[index]);
  qelnt::gDrives[index] = copy;
  return STATUS_SUCCESS;
}
