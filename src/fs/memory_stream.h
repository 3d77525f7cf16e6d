// The memory stream: a random-access stream over bytes in memory. Three kinds of storage:
// a fixed caller buffer (kind 0), the stream's own heap block (kind 1, the default) or an
// external buffer object (kind 2). Views (MapView) point straight at the bytes, so they are
// valid only until the stream is resized.
#pragma once

#include "fs/stream_base.h"

namespace qel {

// The external buffer object of kind-2 memory streams.
class IMemoryBuffer : public PlainInterface {
 public:
  virtual Result Resize(uint32_t size) = 0;     // 1: keeps the existing bytes
  virtual void Release() = 0;                   // 2: gives the object up (owned buffers)
  virtual uint8_t* Data() = 0;                  // 3
  virtual uint32_t Size() = 0;                  // 4
  virtual Result Reserve(uint32_t capacity) = 0;  // 5

 protected:
  ~IMemoryBuffer() = default;
};

class MemoryStream final : public StreamBase<IStreamSerialization> {
 public:
  MemoryStream() = default;
  ~MemoryStream() { Clear(); }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // Kind 0: the bytes live in the caller's `buffer` of `capacity` bytes, `size` of them in use.
  void UseFixedBuffer(uint8_t* buffer, uint32_t capacity, uint32_t size, bool readOnly);
  // Kind 2: the bytes live in `buffer`; released on Clear when `owned`.
  void UseBufferObject(IMemoryBuffer* buffer, bool owned, bool readOnly);
  // Back to kind 1, empty, position 0 (releasing the heap block or an owned buffer object).
  void Clear();

  const uint8_t* Bytes() const { return data_; }
  uint32_t Size() const { return size_; }

  void Destroy(const ObjectAllocator* allocator) override { DestroyObject(this, allocator); }
  Result GetSize(uint64_t* size) override;
  Result SetSize(uint64_t size) override;
  Result ReadAt(uint64_t offset, void* buffer, uint32_t n, uint32_t* count) override;
  Result WriteAt(uint64_t offset, const void* buffer, uint32_t n, uint32_t* count) override;
  Result MapView(uint64_t offset, uint32_t length, const ObjectReceiver* receiver,
                 uint32_t readOnly) override;
  void DestructorEntry(uint32_t) override {}
  uint8_t CanWrite() override { return readOnly_ ? 0 : 1; }

  uint8_t CanSave(uint32_t argument) override { return loaded_ && argument > 6 ? 1 : 0; }
  Result Save(IStream* target, IHandleTransfer* transfer) override;
  Result Load(IStream* source, IHandleTransfer* transfer) override;

 private:
  enum Kind : uint8_t { kFixed = 0, kHeap = 1, kBufferObject = 2 };
  // Makes room for `size` bytes (capacity first), without changing the size.
  [[nodiscard]] Result Grow(uint32_t size);

  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  IMemoryBuffer* buffer_ = nullptr;
  Kind kind_ = kHeap;
  bool readOnly_ = false;
  bool ownsBuffer_ = false;
  bool loaded_ = false;
};

}  // namespace qel
