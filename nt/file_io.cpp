// ZwReadFile, ZwWriteFile and ZwFlushBuffersFile. Every transfer completes before the call
// returns; synchronous handles keep a position that moves past the data moved.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "call_trace.h"
#include "file_object.h"
#include "platform/nt_file.h"
#include "platform/nt_status.h"
#include "status_from_errno.h"

namespace qelnt {
namespace {

// Says where a read or write starts: at a given offset, at the handle's position, or at the
// current end of file.
enum class OffsetKind { kExplicit, kPosition, kEndOfFile, kInvalid };

OffsetKind ClassifyOffset(const FileObject& file, const LARGE_INTEGER* offset, int64_t* value) {
  // A null offset and the FILE_USE_FILE_POINTER_POSITION marker both mean the handle's position,
  // which only synchronous handles keep. Any other negative offset except the end-of-file marker
  // is invalid, and value is set only for kExplicit.
  if (offset == nullptr || (offset->u.HighPart == -1 && offset->u.LowPart == FILE_USE_FILE_POINTER_POSITION))
    return file.Synchronous() ? OffsetKind::kPosition : OffsetKind::kInvalid;
  if (offset->u.HighPart == -1 && offset->u.LowPart == FILE_WRITE_TO_END_OF_FILE)
    return OffsetKind::kEndOfFile;
  if (offset->QuadPart < 0) return OffsetKind::kInvalid;
  *value = offset->QuadPart;
  return OffsetKind::kExplicit;
}

NTSTATUS Read(FileObject& file, void* buffer, ULONG length, const LARGE_INTEGER* byteOffset,
              ULONG* transferred) {
  if (!(file.access & FILE_READ_DATA)) return STATUS_ACCESS_DENIED;
  if (file.isDirectory || file.isSymlink) return STATUS_INVALID_DEVICE_REQUEST;
  int64_t offset = 0;
  OffsetKind kind = ClassifyOffset(file, byteOffset, &offset);
  // Reads accept no end-of-file marker, and no missing offset on handles without a position.
  if (kind == OffsetKind::kInvalid || kind == OffsetKind::kEndOfFile) return STATUS_INVALID_PARAMETER;
  if (length != 0 && buffer == nullptr) return STATUS_ACCESS_VIOLATION;
  // FileLock guards only the reading of the position; the data is read afterwards without it.
  if (kind == OffsetKind::kPosition) {
    std::lock_guard<std::mutex> lock(FileLock());
    offset = static_cast<int64_t>(file.position);
  }
  // A zero-length read succeeds without moving the position.
  if (length == 0) return STATUS_SUCCESS;
  ULONG done = 0;
  // pread may return fewer bytes than asked, so it repeats until the buffer is full or it returns
  // 0 at end of file. EINTR just retries.
  while (done < length) {
    ssize_t n = pread(file.fd, static_cast<char*>(buffer) + done, length - done, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EBADF || errno == EISDIR || errno == EINVAL) return STATUS_INVALID_DEVICE_REQUEST;
      return StatusFromErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<ULONG>(n);
  }
  *transferred = done;
  // Synchronous handles move their position past the data even for an explicit offset. At position
  // 100, asking for 50 bytes of a 120-byte file reads 20 and leaves the position at 120; the next
  // read gets 0 bytes and STATUS_END_OF_FILE.
  if (file.Synchronous()) {
    std::lock_guard<std::mutex> lock(FileLock());
    file.position = static_cast<uint64_t>(offset) + done;
  }
  return done == 0 ? STATUS_END_OF_FILE : STATUS_SUCCESS;
}

NTSTATUS Write(FileObject& file, const void* buffer, ULONG length, const LARGE_INTEGER* byteOffset,
               ULONG* transferred) {
  if (!(file.access & (FILE_WRITE_DATA | FILE_APPEND_DATA))) return STATUS_ACCESS_DENIED;
  if (file.isDirectory || file.isSymlink) return STATUS_INVALID_DEVICE_REQUEST;
  int64_t offset = 0;
  OffsetKind kind = ClassifyOffset(file, byteOffset, &offset);
  if (kind == OffsetKind::kInvalid) return STATUS_INVALID_PARAMETER;
  if (length != 0 && buffer == nullptr) return STATUS_ACCESS_VIOLATION;
  // A handle that may only append writes at the end whatever offset it names.
  if (!(file.access & FILE_WRITE_DATA)) kind = OffsetKind::kEndOfFile;
  // For end-of-file writes the lock stays held through pwrite, so two such writes here cannot both
  // use the same size. Other kinds release it once the offset is known.
  std::unique_lock<std::mutex> lock(FileLock());
  if (kind == OffsetKind::kPosition) offset = static_cast<int64_t>(file.position);
  if (kind == OffsetKind::kEndOfFile) {
    struct stat st;
    if (fstat(file.fd, &st) != 0) return StatusFromErrno(errno);
    offset = st.st_size;
  } else {
    lock.unlock();
  }
  // Refuses a write whose end would pass INT64_MAX: offset INT64_MAX - 10 with 20 bytes fails
  // before anything is written.
  if (length > INT64_MAX - offset) return STATUS_INVALID_PARAMETER;
  ULONG done = 0;
  while (done < length) {
    ssize_t n = pwrite(file.fd, static_cast<const char*>(buffer) + done, length - done, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *transferred = done;
      if (errno == EBADF || errno == EISDIR || errno == EINVAL) return STATUS_INVALID_DEVICE_REQUEST;
      return StatusFromErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<ULONG>(n);
  }
  *transferred = done;
  // Even a zero-length write moves a synchronous handle's position to the resolved offset, for
  // example to the file's size for an end-of-file write.
  if (file.Synchronous()) {
    if (!lock.owns_lock()) lock.lock();
    file.position = static_cast<uint64_t>(offset) + done;
  }
  return STATUS_SUCCESS;
}

}  // namespace
}  // namespace qelnt

using namespace qelnt;

namespace {

// The frame ZwReadFile and ZwWriteFile share: the trace, the I/O count, injected faults, the
// handle lookup and the I/O status block.
template <class Transfer>
NTSTATUS RunFileIo(const char* name, HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus, ULONG length,
                   Transfer transfer) {
  TraceCall call(name);
  call.Length(length);
  // The I/O count is taken before the status block is checked, so calls that fail at once are
  // still counted. Information carries the bytes moved, which is 0 after a fault or a bad handle.
  call.CountIo();
  if (ioStatus == nullptr) return call.Done(STATUS_ACCESS_VIOLATION);
  NTSTATUS status;
  ULONG transferred = 0;
  if (!call.Faulted(&status)) {
    FileRef file(fileHandle);
    status = file.get() == nullptr ? file.status() : transfer(*file.get(), &transferred);
  }
  ioStatus->u.Status = status;
  ioStatus->Information = transferred;
  return call.Done(status);
}

}  // namespace

// The event, APC and key arguments are ignored, and the transfer finishes before the call returns.
NTSTATUS ZwReadFile(HANDLE fileHandle, HANDLE, PIO_APC_ROUTINE, PVOID, IO_STATUS_BLOCK* ioStatus,
                    PVOID buffer, ULONG length, LARGE_INTEGER* byteOffset, ULONG*) {
  return RunFileIo("ZwReadFile", fileHandle, ioStatus, length,
                   [&](FileObject& file, ULONG* transferred) {
                     return Read(file, buffer, length, byteOffset, transferred);
                   });
}

NTSTATUS ZwWriteFile(HANDLE fileHandle, HANDLE, PIO_APC_ROUTINE, PVOID, IO_STATUS_BLOCK* ioStatus,
                     const void* buffer, ULONG length, LARGE_INTEGER* byteOffset, ULONG*) {
  return RunFileIo("ZwWriteFile", fileHandle, ioStatus, length,
                   [&](FileObject& file, ULONG* transferred) {
                     return Write(file, buffer, length, byteOffset, transferred);
                   });
}

NTSTATUS ZwFlushBuffersFile(HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus) {
  TraceCall call("ZwFlushBuffersFile");
  if (ioStatus == nullptr) return call.Done(STATUS_ACCESS_VIOLATION);
  NTSTATUS status;
  if (!call.Faulted(&status)) {
    FileRef file(fileHandle);
    // Flushing needs write or append access. An EINVAL from fsync, which it gives for descriptors
    // that cannot be synced, counts as success.
    if (file.get() == nullptr)
      status = file.status();
    else if (!(file->access & (FILE_WRITE_DATA | FILE_APPEND_DATA)))
      status = STATUS_ACCESS_DENIED;
    else
      status = fsync(file->fd) == 0 || errno == EINVAL ? STATUS_SUCCESS : StatusFromErrno(errno);
  }
  ioStatus->u.Status = status;
  ioStatus->Information = 0;
  return call.Done(status);
}
