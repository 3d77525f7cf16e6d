// The file stream over the NT file calls.
#include "fs/file_stream.h"

#include "fs/handle_transfer.h"
#include "fs/path_platform.h"
#include "platform/nt_file.h"
#include "platform/nt_path.h"
#include "platform/nt_status.h"
#include "platform/sysx_ntpath.h"

namespace qel {

namespace {

// Matches the -1 that file_ starts with; it marks a stream with no open file.
const HANDLE kNoFile = reinterpret_cast<HANDLE>(-1);

// Sign-extends the handle to 64 bits, so kNoFile becomes all ones on 32- and 64-bit builds alike;
// GetHandle and the saved form use this value.
uint64_t HandleValue(HANDLE handle) {
  return static_cast<uint64_t>(static_cast<int64_t>(reinterpret_cast<intptr_t>(handle)));
}

// The access bits that may change the file or its size; a handle holding none of them (and no
// one else allowed to write) lets the stream cache the size.
constexpr uint32_t kMayChangeSize = 0x7FEDFF76u;

// Indexed by FileOpenKind: create new, create or truncate, open, open or create, truncate
// existing, and append, which opens or creates; OpenFile rejects kinds above kFileAppend before
// indexing.
constexpr ULONG kDisposition[] = {FILE_CREATE, FILE_OVERWRITE_IF, FILE_OPEN,
                                  FILE_OPEN_IF, FILE_OVERWRITE,    FILE_OPEN_IF};

// A pending request completes when the handle is signalled; the I/O status then holds its
// outcome.
NTSTATUS Complete(HANDLE file, NTSTATUS status, const IO_STATUS_BLOCK& io) {
  // Synchronous handles finish inside the call; only a STATUS_PENDING result waits, with no
  // timeout and not alertable, on the file handle itself.
  if (status != STATUS_PENDING) return status;
  NTSTATUS wait = ZwWaitForSingleObject(file, 0, nullptr);
  return NT_SUCCESS(wait) ? io.u.Status : wait;
}

}  // namespace

// The stream is closed first, so any failure below leaves it closed; the fields are set only after
// ZwCreateFile succeeds.
Result FileStream::OpenFile(const char16_t* path, uint32_t kind, uint32_t access, uint32_t share,
                            uint32_t options) {
  (void)Close();
  if (path == nullptr || kind > kFileAppend) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  uint32_t length = 0;
  // Counts characters up to the NT name limit; a path one character longer is rejected before any
  // conversion.
  while (path[length] != 0) {
    if (++length > kMaxNtNameCharacters) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  }

  ACCESS_MASK desired = 0;
  if (access & kFileAccessRead) desired |= GENERIC_READ;
  if (access & kFileAccessWrite) {
    // Append asks for the append right and attribute rights rather than GENERIC_WRITE.
    desired |= kind == kFileAppend ? (FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                      READ_CONTROL | SYNCHRONIZE)
                                   : GENERIC_WRITE;
  }
  // SYNCHRONIZE accompanies any access so the handle can be waited on, which Complete relies on
  // and synchronous I/O needs.
  if (desired != 0) desired |= SYNCHRONIZE;
  ULONG createOptions = FILE_SYNCHRONOUS_IO_NONALERT;
  if (options & kFileOptionDeleteOnClose) {
    createOptions |= FILE_DELETE_ON_CLOSE;
    desired |= DELETE;
  }
  // Asynchronous opening removes the synchronous flag set above, so requests may return
  // STATUS_PENDING and Complete waits for them.
  if (options & kFileOptionAsynchronous) createOptions &= ~FILE_SYNCHRONOUS_IO_NONALERT;
  if (options & kFileOptionRandomAccess) createOptions |= FILE_RANDOM_ACCESS;
  if (options & kFileOptionSequential) createOptions |= FILE_SEQUENTIAL_ONLY;
  // Share bits outside the valid NT flags are dropped: share 7 passes read, write and delete,
  // while 8 is dropped.
  ULONG shareAccess = share & FILE_SHARE_VALID_FLAGS;

  UNICODE_STRING name{};
  QEL_TRY(QelNtdll_RtlDosPathNameToNtPathName_T_EliminateDosDevice(path, &name));
  OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof(OBJECT_ATTRIBUTES);
  attributes.ObjectName = &name;
  attributes.Attributes = OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE;
  IO_STATUS_BLOCK io{};
  HANDLE handle = kNoFile;
  NTSTATUS status = ZwCreateFile(&handle, desired, &attributes, &io, nullptr,
                                 FILE_ATTRIBUTE_NORMAL, shareAccess, kDisposition[kind],
                                 createOptions, nullptr, 0);
  // The converted name is freed whether or not the create succeeded.
  RtlFreeUnicodeString(&name);
  if (!NT_SUCCESS(status)) return ResultFromNtStatus(status);

  file_ = handle;
  position_ = 0;
  access_ = access;
  asynchronous_ = (options & kFileOptionAsynchronous) != 0;
  sizeCacheValid_ = false;
  // The size may be cached only when this handle holds none of the size-changing rights and others
  // may not write; a share including write (2) turns caching off whatever the access.
  sizeCacheAllowed_ = (desired & kMayChangeSize) == 0 && (share & FILE_SHARE_WRITE) == 0;
  return QEL_OK;
}

Result FileStream::CloseSection() {
  if (section_ == nullptr) return QEL_OK;
  NTSTATUS status = ZwClose(section_);
  // The field is cleared even when ZwClose fails, so the failure is reported once and the close is
  // never retried.
  section_ = nullptr;
  return NT_SUCCESS(status) ? QEL_OK : ResultFromNtStatus(status);
}

// The section goes first, then the file handle, which is reset to kNoFile so a second Close does
// nothing.
Result FileStream::Close() {
  (void)CloseSection();
  if (file_ != kNoFile) {
    (void)ZwClose(file_);
    file_ = kNoFile;
  }
  return QEL_OK;
}

uint8_t FileStream::IsOpen() { return file_ != kNoFile || section_ != nullptr ? 1 : 0; }

Result FileStream::GetSize(uint64_t* size) {
  if (size == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  *size = 0;
  // The cached value is used only for handles that allow caching and after a query or SetSize
  // filled it; *size is zeroed first so a failed query leaves 0.
  if (sizeCacheAllowed_ && sizeCacheValid_) {
    *size = cachedSize_;
    return QEL_OK;
  }
  FILE_STANDARD_INFORMATION info{};
  IO_STATUS_BLOCK io{};
  NTSTATUS status = ZwQueryInformationFile(file_, &io, &info, sizeof info, FileStandardInformation);
  if (!NT_SUCCESS(status)) return ResultFromNtStatus(status);
  *size = static_cast<uint64_t>(info.EndOfFile.QuadPart);
  // The queried end of file becomes the cache for later calls.
  if (sizeCacheAllowed_) {
    cachedSize_ = *size;
    sizeCacheValid_ = true;
  }
  return QEL_OK;
}

Result FileStream::SetSize(uint64_t size) {
  // The section is closed before resizing, so the next MapView creates one from the new size
  // instead of reusing one sized for the old; if that close fails the size is left alone.
  QEL_TRY(CloseSection());
  FILE_END_OF_FILE_INFORMATION info{};
  info.EndOfFile.QuadPart = static_cast<int64_t>(size);
  IO_STATUS_BLOCK io{};
  NTSTATUS status = ZwSetInformationFile(file_, &io, &info, sizeof info, FileEndOfFileInformation);
  if (!NT_SUCCESS(status)) return ResultFromNtStatus(status);
  // The new size is known without a query, so it refreshes the cache directly.
  if (sizeCacheAllowed_) {
    cachedSize_ = size;
    sizeCacheValid_ = true;
  }
  return QEL_OK;
}

Result FileStream::ReadAt(uint64_t offset, void* buffer, uint32_t n, uint32_t* count) {
  // NT takes signed 64-bit offsets: an offset with the top bit set, such as 2^63, would turn
  // negative and is rejected.
  if (static_cast<int64_t>(offset) < 0) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  // The count is zeroed first so every failure below reports 0 bytes.
  if (count != nullptr) *count = 0;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<int64_t>(offset);
  IO_STATUS_BLOCK io{};
  NTSTATUS status = Complete(file_, ZwReadFile(file_, nullptr, nullptr, nullptr, &io, buffer, n,
                                               &at, nullptr),
                             io);
  uint32_t got = 0;
  // Reading at or past the end fails with QEL_E_END_OF_DATA rather than returning a zero count.
  if (status == STATUS_END_OF_FILE) {
    return QEL_FAIL(QEL_E_END_OF_DATA);
  } else if (!NT_SUCCESS(status)) {
    return ResultFromNtStatus(status);
  }
  got = static_cast<uint32_t>(io.Information);
  // With a count pointer a short read is allowed and reported; without one the caller needs all n
  // bytes, so any shortfall fails.
  if (count != nullptr) {
    *count = got;
  } else if (got != n) {
    return QEL_FAIL(QEL_E_END_OF_DATA);
  }
  // For n 100: got 100 is QEL_OK, got 40 is QEL_S_SHORT_READ with count 40, got 0 is
  // QEL_E_END_OF_DATA.
  if (got >= n) return QEL_OK;
  return got > 0 ? QEL_S_SHORT_READ : QEL_FAIL(QEL_E_END_OF_DATA);
}

Result FileStream::WriteAt(uint64_t offset, const void* buffer, uint32_t n, uint32_t* count) {
  if (static_cast<int64_t>(offset) < 0) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<int64_t>(offset);
  IO_STATUS_BLOCK io{};
  NTSTATUS status = Complete(file_, ZwWriteFile(file_, nullptr, nullptr, nullptr, &io,
                                                const_cast<void*>(buffer), n, &at, nullptr),
                             io);
  uint32_t put = static_cast<uint32_t>(io.Information);
  if (count != nullptr) *count = put;  // kept even when the write failed part-way
  if (!NT_SUCCESS(status)) return ResultFromNtStatus(status);
  // A write past the cached end grows the cached size: offset 100, 50 bytes written and cached 120
  // give 150; writes inside the file leave it.
  if (sizeCacheAllowed_ && sizeCacheValid_ && offset + put > cachedSize_) {
    cachedSize_ = offset + put;
  }
  return QEL_OK;
}

Result FileStream::GetHandle(uint64_t* handle) {
  if (handle == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (file_ == kNoFile) return QEL_FAIL(QEL_E_NO_VALID_HANDLE);
  *handle = HandleValue(file_);
  return QEL_OK;
}

void FileStream::ViewReleased() {
  // The section is closed when the last view goes, but only while the file is open; otherwise the
  // section is the stream's only open handle, which IsOpen counts, and it stays.
  if (viewCount_ > 0 && --viewCount_ == 0 && file_ != kNoFile) (void)CloseSection();
}

// Saved form, after the 2-byte kind tag (little-endian):
//   1  file handle open (0/1); the handle itself goes to the transfer object
//   1  section handle passed (0/1); the handle goes to the transfer object
//   1  access flags
//   8  section size
//   8  reserved value
//   1  size cache allowed
//   1  size cache valid
//   8  cached size
//   1  asynchronous (plain file streams only)
Result FileStream::SaveState(IStream* target, IHandleTransfer* transfer, uint16_t tag) {
  // Each handle is handed over right after its flag byte, the order LoadState obtains them in,
  // since the transfer returns handles in the order given.
  bool fileOpen = file_ != kNoFile;
  // A read-only section is not passed while the file is open: the loader makes its own.
  bool passSection = section_ != nullptr && !(sectionReadOnly_ && fileOpen);
  // A transfer object is needed only when a handle has to be passed; a fully closed stream saves
  // without one.
  if ((fileOpen || passSection) && transfer == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  QEL_TRY(WriteLe(target, tag, 2));
  QEL_TRY(WriteLe(target, fileOpen ? 1 : 0, 1));
  if (fileOpen) QEL_TRY(transfer->HandOver(HandleValue(file_)));
  QEL_TRY(WriteLe(target, passSection ? 1 : 0, 1));
  if (passSection) QEL_TRY(transfer->HandOver(HandleValue(section_)));
  QEL_TRY(WriteLe(target, access_, 1));
  QEL_TRY(WriteLe(target, sectionSize_, 8));
  QEL_TRY(WriteLe(target, reserved_, 8));
  QEL_TRY(WriteLe(target, sizeCacheAllowed_ ? 1 : 0, 1));
  QEL_TRY(WriteLe(target, sizeCacheValid_ ? 1 : 0, 1));
  QEL_TRY(WriteLe(target, cachedSize_, 8));
  // Only the plain file tag carries the asynchronous byte, matching LoadState's plain flag.
  if (tag == kStreamTagFile) QEL_TRY(WriteLe(target, asynchronous_ ? 1 : 0, 1));
  return QEL_OK;
}

Result FileStream::LoadState(IStream* source, IHandleTransfer* transfer, bool plain) {
  (void)Close();
  uint64_t flag = 0;
  auto readFlag = [&](bool* value) -> Result {
    QEL_TRY(ReadLe(source, &flag, 1));
    // Any flag byte other than 0 or 1 is refused.
    if (flag > 1) return QEL_FAIL(QEL_E_BAD_SERIALIZED_FLAG);
    *value = flag != 0;
    return QEL_OK;
  };
  auto obtain = [&](HANDLE* handle) -> Result {
    if (transfer == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
    uint64_t value = 0;
    QEL_TRY(transfer->ObtainHandle(&value));
    *handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
    return QEL_OK;
  };
  bool fileOpen = false, sectionPassed = false, cacheAllowed = false, cacheValid = false;
  bool async = false;
  uint64_t access = 0, sectionSize = 0, reserved = 0, cachedSize = 0;
  QEL_TRY(readFlag(&fileOpen));
  if (fileOpen) QEL_TRY(obtain(&file_));
  QEL_TRY(readFlag(&sectionPassed));
  if (sectionPassed) QEL_TRY(obtain(&section_));
  QEL_TRY(ReadLe(source, &access, 1));
  QEL_TRY(ReadLe(source, &sectionSize, 8));
  QEL_TRY(ReadLe(source, &reserved, 8));
  QEL_TRY(readFlag(&cacheAllowed));
  QEL_TRY(readFlag(&cacheValid));
  QEL_TRY(ReadLe(source, &cachedSize, 8));
  if (plain) QEL_TRY(readFlag(&async));
  // Only the read and write bits survive: a saved 7 becomes 3.
  access_ = static_cast<uint32_t>(access) & (kFileAccessRead | kFileAccessWrite);
  sectionReadOnly_ = false;  // a passed section is taken as writable
  sectionSize_ = sectionSize;
  reserved_ = reserved;
  sizeCacheAllowed_ = cacheAllowed;
  sizeCacheValid_ = cacheValid;
  cachedSize_ = cachedSize;
  asynchronous_ = async;
  // No views of the restored section exist in this object, and the position restarts at 0 since it
  // is not saved.
  viewCount_ = 0;
  position_ = 0;
  return QEL_OK;
}

Result FileStream::Save(IStream* target, IHandleTransfer* transfer) {
  return SaveState(target, transfer, kStreamTagFile);
}

Result FileStream::Load(IStream* source, IHandleTransfer* transfer) {
  // true selects the plain file form, which ends with the asynchronous byte.
  Result r = LoadState(source, transfer, true);
  if (r < 0) (void)Close();  // handles obtained before the failure are not kept half-loaded
  return r;
}

}  // namespace qel
