// ZwQueryDirectoryFile: records of the four directory classes laid out 8-byte aligned from a
// snapshot of the directory, filtered by the pattern of the scan's first call.
#include <sys/stat.h>

#include <cstring>
#include <new>

#include "call_trace.h"
#include "directory_scan.h"
#include "file_attributes.h"
#include "file_object.h"
#include "object_namespace.h"
#include "platform/nt_file.h"
#include "platform/nt_status.h"
#include "utf.h"
#include "wildcard.h"

namespace qelnt {
namespace {

// Bytes before FileName in each class's record; 0 for classes that are not listings.
ULONG FixedPart(FILE_INFORMATION_CLASS c) {
  // The offset sizes the zeroed header and says where the name starts. A zero result also makes
  // ZwQueryDirectoryFile reject the class.
  switch (c) {
    case FileDirectoryInformation: return offsetof(FILE_DIRECTORY_INFORMATION, FileName);
    case FileFullDirectoryInformation: return offsetof(FILE_FULL_DIR_INFORMATION, FileName);
    case FileBothDirectoryInformation: return offsetof(FILE_BOTH_DIR_INFORMATION, FileName);
    case FileNamesInformation: return offsetof(FILE_NAMES_INFORMATION, FileName);
    default: return 0;
  }
}

// Writes one record's fixed part at `record` (FileName is written by the caller).
void WriteFixedPart(uint8_t* record, FILE_INFORMATION_CLASS c, const FileFacts& facts, ULONG nameBytes) {
  // Zeroing leaves NextEntryOffset at 0, which marks the last record unless Query later links a
  // successor to it.
  std::memset(record, 0, FixedPart(c));
  if (c == FileNamesInformation) {
    reinterpret_cast<FILE_NAMES_INFORMATION*>(record)->FileNameLength = nameBytes;
    return;
  }
  // The directory, full and both records share their first 64 bytes.
  auto* d = reinterpret_cast<FILE_DIRECTORY_INFORMATION*>(record);
  d->CreationTime.QuadPart = facts.creationTime;
  d->LastAccessTime.QuadPart = facts.lastAccessTime;
  d->LastWriteTime.QuadPart = facts.lastWriteTime;
  d->ChangeTime.QuadPart = facts.changeTime;
  d->EndOfFile.QuadPart = facts.endOfFile;
  d->AllocationSize.QuadPart = facts.allocationSize;
  d->FileAttributes = facts.attributes;
  d->FileNameLength = nameBytes;
  // EaSize holds the reparse tag of reparse points, as Windows reports it in listings.
  if (c != FileDirectoryInformation)
    reinterpret_cast<FILE_FULL_DIR_INFORMATION*>(record)->EaSize = facts.reparseTag;
}

NTSTATUS Query(FileObject& file, uint8_t* buffer, ULONG length, FILE_INFORMATION_CLASS c,
               bool single, const UNICODE_STRING* pattern, bool restart, ULONG* written) {
  // Only directory handles that are not symbolic links can be listed.
  if (!file.isDirectory || file.isSymlink) return STATUS_INVALID_PARAMETER;
  if (!(file.access & FILE_LIST_DIRECTORY)) return STATUS_ACCESS_DENIED;
  GrowBuffer<char> directoryPath;
  if (!CopyPath(file, directoryPath)) return STATUS_NO_MEMORY;

  // Serializes calls on one handle, so the cursor and snapshot cannot change under another caller.
  std::lock_guard<std::mutex> lock(file.scanLock);
  bool firstCall = restart;
  if (file.scan == nullptr) {
    file.scan = new (std::nothrow) DirectoryScan;
    if (file.scan == nullptr) return STATUS_NO_MEMORY;
    // The pattern is fixed when the scan is created. Patterns passed on later calls, even with
    // restart, are ignored.
    if (pattern != nullptr && pattern->Length != 0) {
      for (size_t i = 0; i < pattern->Length / 2u; ++i)
        if (!file.scan->pattern.Append(UpcaseChar(pattern->Buffer[i]))) return STATUS_NO_MEMORY;
    } else if (!file.scan->pattern.Append(static_cast<WCHAR>('*'))) {
      return STATUS_NO_MEMORY;
    }
    firstCall = true;
  }
  DirectoryScan& scan = *file.scan;
  if (firstCall) {
    // A restart re-reads the directory and, through ClearSnapshot, puts the cursor back at the
    // first entry.
    NTSTATUS status = TakeSnapshot(scan, file.fd);
    if (status != STATUS_SUCCESS) return status;
    scan.returnedAny = false;
  }

  ULONG fixed = FixedPart(c);
  ULONG end = 0;
  ULONG previous = 0;
  size_t returned = 0;
  GrowBuffer<char> entryPath;
  while (scan.next < scan.count) {
    const DirectoryEntry& entry = scan.entries[scan.next];
    if (!NameMatchesExpression(scan.pattern.Data(), scan.pattern.Size(), entry.name, entry.length)) {
      ++scan.next;
      continue;
    }
    FileFacts facts;
    if (c != FileNamesInformation) {
      if (!entryPath.Assign(directoryPath.Data(), directoryPath.Size()) ||
          (entryPath.Last() != '/' && !entryPath.Append('/')) ||
          !entryPath.Append(entry.linuxName, std::strlen(entry.linuxName)))
        return STATUS_NO_MEMORY;
      if (ReadFactsOfPath(entryPath.Data(), facts) != STATUS_SUCCESS) {  // gone since the snapshot
        ++scan.next;
        continue;
      }
    }
    ULONG nameBytes = static_cast<ULONG>(entry.length * 2);
    // Records after the first start on an 8-byte boundary. A 64-byte fixed part plus a 10-byte
    // name ends at 74, so the next record starts at 80.
    ULONG start = returned == 0 ? 0 : (end + 7) & ~7u;
    if (start > length || length - start < fixed + nameBytes) {
      if (returned != 0) break;  // stays for the next call
      // Not even one record fits: the fixed part and what fits of the name.
      WriteFixedPart(buffer, c, facts, nameBytes);
      // The caller already rejected lengths below fixed, so this cannot go negative. Rounding down
      // keeps whole UTF-16 units. Because the name did not fit, room is less than nameBytes.
      ULONG room = (length - fixed) & ~1u;
      std::memcpy(buffer + fixed, entry.name, room);
      *written = fixed + room;
      // scan.next is not advanced, so a retry with a larger buffer gets the same entry.
      return STATUS_BUFFER_OVERFLOW;
    }
    WriteFixedPart(buffer + start, c, facts, nameBytes);
    std::memcpy(buffer + start + fixed, entry.name, nameBytes);
    // The previous record's NextEntryOffset, at its first bytes, gets the distance to this one.
    if (returned != 0) *reinterpret_cast<ULONG*>(buffer + previous) = start - previous;
    previous = start;
    end = start + fixed + nameBytes;
    ++returned;
    ++scan.next;
    scan.returnedAny = true;
    // A single-entry request returns at most one record per call.
    if (single) break;
  }
  // STATUS_NO_SUCH_FILE means the pattern matched nothing in a fresh or restarted scan.
  // STATUS_NO_MORE_FILES means the listing has already been walked.
  if (returned == 0) {
    // The snapshot is kept: a restart takes a new one.
    return firstCall && !scan.returnedAny ? STATUS_NO_SUCH_FILE : STATUS_NO_MORE_FILES;
  }
  *written = end;
  return STATUS_SUCCESS;
}

}  // namespace
}  // namespace qelnt

using namespace qelnt;

NTSTATUS ZwQueryDirectoryFile(HANDLE fileHandle, HANDLE, PIO_APC_ROUTINE, PVOID,
                              IO_STATUS_BLOCK* ioStatus, PVOID fileInformation, ULONG length,
                              FILE_INFORMATION_CLASS informationClass, BOOLEAN returnSingleEntry,
                              PUNICODE_STRING fileName, BOOLEAN restartScan) {
  TraceCall call("ZwQueryDirectoryFile");
  call.InfoClass(informationClass);
  call.Length(length);
  if (fileName != nullptr && CheckUnicodeString(fileName) == STATUS_SUCCESS) call.Name(fileName);
  NTSTATUS status;
  // An armed fault is taken before any argument is checked.
  if (call.Faulted(&status)) {
    if (ioStatus != nullptr) ioStatus->u.Status = status, ioStatus->Information = 0;
    return call.Done(status);
  }
  // Checks run in this order: status block, class, length, buffer, then name. A failure at any of
  // them returns without writing ioStatus.
  if (ioStatus == nullptr) return call.Done(STATUS_ACCESS_VIOLATION);
  ULONG fixed = FixedPart(informationClass);
  if (fixed == 0) return call.Done(STATUS_INVALID_INFO_CLASS);
  if (length < fixed) return call.Done(STATUS_INFO_LENGTH_MISMATCH);
  if (fileInformation == nullptr) return call.Done(STATUS_ACCESS_VIOLATION);
  if (fileName != nullptr && (status = CheckUnicodeString(fileName)) != STATUS_SUCCESS)
    return call.Done(status == STATUS_OBJECT_NAME_INVALID ? STATUS_INVALID_PARAMETER : status);
  FileRef file(fileHandle);
  ULONG written = 0;
  // A handle that does not resolve reports FileRef's status, with Information left at 0.
  status = file.get() == nullptr
               ? file.status()
               : Query(*file.get(), static_cast<uint8_t*>(fileInformation), length, informationClass,
                       returnSingleEntry != 0, fileName, restartScan != 0, &written);
  ioStatus->u.Status = status;
  ioStatus->Information = written;
  return call.Done(status);
}
