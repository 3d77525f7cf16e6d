// The file stream: the library's stream over an NT file handle, with positioned and
// sequential I/O, a size cache for files nobody else can change, mapped views through an NT
// section, and the native-handle facet.
#pragma once

#include "fs/stream_base.h"
#include "platform/nt_types.h"

namespace qel {

// Interface 40: the file handle behind a stream.
class INativeHandle : public PlainInterface {
 public:
  static constexpr uint32_t kId = QEL_IID_NATIVE_HANDLE;
  static constexpr uint32_t kMaxVersion = 1;
  virtual Result GetHandle(uint64_t* handle) = 0;  // 1
  virtual Result Slot2() = 0;                      // 2: not supported

 protected:
  ~INativeHandle() = default;
};

// Open parameters.
enum FileOpenKind : uint32_t {
  kFileCreateNew = 0,
  kFileCreateOrTruncate = 1,
  kFileOpenExisting = 2,
  kFileOpenOrCreate = 3,
  kFileTruncateExisting = 4,
  kFileAppend = 5,
};
inline constexpr uint32_t kFileAccessRead = 1;
inline constexpr uint32_t kFileAccessWrite = 2;
inline constexpr uint32_t kFileOptionDeleteOnClose = 1;
inline constexpr uint32_t kFileOptionAsynchronous = 2;
inline constexpr uint32_t kFileOptionRandomAccess = 4;
inline constexpr uint32_t kFileOptionSequential = 8;

class FileStream : public StreamBase<IStreamSerialization, INativeHandle> {
 public:
  FileStream() = default;
  ~FileStream() { (void)Close(); }
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Opens (or creates) the file at a zero-terminated DOS path, closing the stream first.
  // kind: FileOpenKind; access: read 1, write 2; share: others may read 1, write 2, delete 4;
  // options: delete on close 1, asynchronous 2, random access 4, sequential 8. The NT status
  // of a failed open is returned as a result; the stream is then closed.
  [[nodiscard]] Result OpenFile(const char16_t* path, uint32_t kind, uint32_t access,
                                uint32_t share, uint32_t options);

  void Destroy(const ObjectAllocator* allocator) override { DestroyObject(this, allocator); }
  Result GetSize(uint64_t* size) override;
  Result SetSize(uint64_t size) override;
  Result ReadAt(uint64_t offset, void* buffer, uint32_t n, uint32_t* count) override;
  Result WriteAt(uint64_t offset, const void* buffer, uint32_t n, uint32_t* count) override;
  Result MapView(uint64_t offset, uint32_t length, const ObjectReceiver* receiver,
                 uint32_t readOnly) override;
  void DestructorEntry(uint32_t) override {}
  Result Close() override;
  uint8_t IsOpen() override;
  uint8_t IsAsynchronous() override { return asynchronous_ ? 1 : 0; }
  uint8_t CanRead() override { return IsOpen() && (access_ & kFileAccessRead) ? 1 : 0; }
  uint8_t CanWrite() override { return IsOpen() && (access_ & kFileAccessWrite) ? 1 : 0; }

  uint8_t CanSave(uint32_t) override { return 1; }
  Result Save(IStream* target, IHandleTransfer* transfer) override;
  Result Load(IStream* source, IHandleTransfer* transfer) override;

  Result GetHandle(uint64_t* handle) override;
  Result Slot2() override { return QEL_FAIL(QEL_E_NOT_SUPPORTED); }

  HANDLE FileHandle() const { return file_; }
  bool SizeCacheAllowed() const { return sizeCacheAllowed_; }

  // A view of this stream was released: fewer views hold the section.
  void ViewReleased();

 protected:
  // Closes the section handle, if any; the platform's failure mapped.
  [[nodiscard]] Result CloseSection();
  // The saved form shared with the temporary-file stream (which adds its own fields after it
  // and has no asynchronous byte).
  [[nodiscard]] Result SaveState(IStream* target, IHandleTransfer* transfer, uint16_t tag);
  [[nodiscard]] Result LoadState(IStream* source, IHandleTransfer* transfer, bool plain);

  HANDLE file_ = reinterpret_cast<HANDLE>(-1);
  HANDLE section_ = nullptr;
  uint32_t access_ = 0;
  bool sizeCacheAllowed_ = false;
  bool sizeCacheValid_ = false;
  uint64_t cachedSize_ = 0;
  bool sectionReadOnly_ = false;
  uint64_t sectionSize_ = 0;
  uint64_t reserved_ = 0;  // carried by the saved form only
  uint32_t viewCount_ = 0;
  bool asynchronous_ = false;
};

}  // namespace qel
