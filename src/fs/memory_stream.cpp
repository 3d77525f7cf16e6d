// The memory stream.
#include "fs/memory_stream.h"

#include <cstring>

#include "fs/mapped_view.h"
#include "module/heap.h"

namespace qel {

// Clear runs first, so a previous heap block or owned buffer object is released and the position
// returns to 0; the size is clamped, e.g. capacity 16 with size 20 keeps 16. Clear never frees a
// fixed buffer.
void MemoryStream::UseFixedBuffer(uint8_t* buffer, uint32_t capacity, uint32_t size,
                                  bool readOnly) {
  Clear();
  kind_ = kFixed;
  data_ = buffer;
  capacity_ = capacity;
  size_ = size <= capacity ? size : capacity;
  readOnly_ = readOnly;
}

// Data and size are read from the buffer once here; capacity_ stays 0 because Grow and SetSize
// hand this kind to the buffer's Resize.
void MemoryStream::UseBufferObject(IMemoryBuffer* buffer, bool owned, bool readOnly) {
  Clear();
  kind_ = kBufferObject;
  buffer_ = buffer;
  ownsBuffer_ = owned;
  data_ = buffer->Data();
  size_ = buffer->Size();
  readOnly_ = readOnly;
}

// The old kind decides what to release, so the kind is reset only after the frees.
void MemoryStream::Clear() {
  if (kind_ == kHeap) HeapFree(data_);
  if (kind_ == kBufferObject && ownsBuffer_ && buffer_ != nullptr) buffer_->Release();
  data_ = nullptr;
  size_ = capacity_ = 0;
  buffer_ = nullptr;
  kind_ = kHeap;
  readOnly_ = ownsBuffer_ = loaded_ = false;
  position_ = 0;
}

// Example: capacity 100, size 120 gives 150; capacity 0, size 10 gives 10, since 0 is not above
// 10.
Result MemoryStream::Grow(uint32_t size) {
  switch (kind_) {
    case kFixed:
      return size <= capacity_ ? QEL_OK : QEL_FAIL(QEL_E_CAPACITY_EXCEEDED);
    case kHeap: {
      if (size <= capacity_) return QEL_OK;
      // Grow by half so that a run of appends stays linear.
      uint64_t wanted = static_cast<uint64_t>(capacity_) + capacity_ / 2;
      // The 32-bit limit test keeps the cast lossless, and falls back to the exact size near the
      // top of the range.
      uint32_t capacity = wanted > size && wanted <= 0xFFFFFFFFu ? static_cast<uint32_t>(wanted)
                                                                  : size;
      void* block = data_ == nullptr
                        ? RtlAllocateHeap(RtlProcessHeap(), 0, capacity)
                        : RtlReAllocateHeap(RtlProcessHeap(), 0, data_, capacity);
      // data_ and capacity_ change only after a call succeeds, so a double failure leaves the
      // stream as it was.
      if (block == nullptr && capacity != size) {
        capacity = size;  // the generous size failed: try the exact one
        block = data_ == nullptr ? RtlAllocateHeap(RtlProcessHeap(), 0, capacity)
                                 : RtlReAllocateHeap(RtlProcessHeap(), 0, data_, capacity);
      }
      if (block == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
      data_ = static_cast<uint8_t*>(block);
      capacity_ = capacity;
      return QEL_OK;
    }
    // The buffer tracks its own capacity; size_ is set by the caller afterwards.
    case kBufferObject:
      QEL_TRY(buffer_->Resize(size));
      data_ = buffer_->Data();
      return QEL_OK;
  }
  // Reached only with a kind outside the enum.
  return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
}

Result MemoryStream::GetSize(uint64_t* size) {
  if (size == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  *size = size_;
  return QEL_OK;
}

// size_ changes only after the storage has room; shrinking a heap stream keeps its capacity. The
// position is clamped, e.g. position 80 with new size 50 becomes 50.
Result MemoryStream::SetSize(uint64_t size) {
  if (size > 0xFFFFFFFFu) return QEL_FAIL(QEL_E_SIZE_TOO_LARGE);
  uint32_t newSize = static_cast<uint32_t>(size);
  if (kind_ == kBufferObject) {
    QEL_TRY(buffer_->Resize(newSize));
    data_ = buffer_->Data();
  } else {
    QEL_TRY(Grow(newSize));
  }
  size_ = newSize;
  if (position_ > size_) position_ = size_;
  return QEL_OK;
}

// Example: size 100, offset 90, n 20 copies 10; with count it returns QEL_S_SHORT_READ and 10,
// without count a failure. Offset 100 with n 0 succeeds.
Result MemoryStream::ReadAt(uint64_t offset, void* buffer, uint32_t n, uint32_t* count) {
  if (static_cast<int64_t>(offset) < 0) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (count != nullptr) *count = 0;
  if (offset > size_) return QEL_FAIL(QEL_E_END_OF_DATA);
  uint32_t available = size_ - static_cast<uint32_t>(offset);
  uint32_t copied = n < available ? n : available;
  if (copied != 0) std::memcpy(buffer, data_ + offset, copied);
  if (copied == n) {
    if (count != nullptr) *count = n;
    return QEL_OK;
  }
  if (copied == 0 || count == nullptr) return QEL_FAIL(QEL_E_END_OF_DATA);
  *count = copied;
  return QEL_S_SHORT_READ;
}

// offset + n is computed in 64 bits, so it cannot wrap. The position is not moved. Example: size
// 10, write 5 bytes at 20 grows to 25.
Result MemoryStream::WriteAt(uint64_t offset, const void* buffer, uint32_t n, uint32_t* count) {
  if (readOnly_) return QEL_FAIL(QEL_E_ACCESS_DENIED);
  if (offset > 0xFFFFFFFFu || offset + n > 0xFFFFFFFFu) return QEL_FAIL(QEL_E_END_OF_DATA);
  uint32_t start = static_cast<uint32_t>(offset);
  uint32_t end = start + n;
  if (end > size_) {
    uint32_t oldSize = size_;
    QEL_TRY(SetSize(end));
    // Bytes between the old end and the write start are zeroed, since growing leaves them
    // undefined; here 10 through 19.
    if (start > oldSize) std::memset(data_ + oldSize, 0, start - oldSize);
  }
  // memmove because the source may lie inside data_ itself.
  if (n != 0) std::memmove(data_ + start, buffer, n);
  if (count != nullptr) *count = n;
  return QEL_OK;
}

// The view spans the whole buffer (start 0, size size_), so size 100, offset 30, length 0 gives 70
// usable bytes. The receiver is checked before allocating, so a bad receiver makes no view.
Result MemoryStream::MapView(uint64_t offset, uint32_t length, const ObjectReceiver* receiver,
                             uint32_t readOnly) {
  if (readOnly_ && !readOnly) return QEL_FAIL(QEL_E_ACCESS_DENIED);
  if (offset >= size_) return QEL_FAIL(QEL_E_END_OF_DATA);
  if (receiver == nullptr || receiver->version >= 2) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  MemoryView* view = HeapNew<MemoryView>();
  if (view == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  view->base = data_;
  view->requestedOffset = offset;
  view->viewStart = 0;
  view->viewSize = size_;
  view->usableLength = UsableViewLength(0, size_, offset, length);
  view->reachesEnd = 1;
  view->readOnly = readOnly ? 1 : 0;
  view->owner = static_cast<IStream*>(this);
  return DeliverView(view, receiver);
}

// Layout: 2-byte tag, 8-byte size, then the bytes, little-endian.
Result MemoryStream::Save(IStream* target, IHandleTransfer* /*transfer*/) {
  QEL_TRY(WriteLe(target, kStreamTagMemory, 2));
  QEL_TRY(WriteLe(target, size_, 8));
  return WriteAll(target, data_, size_);
}

// Reads the 8-byte size and the bytes; the 2-byte tag that Save writes is not read here.
Result MemoryStream::Load(IStream* source, IHandleTransfer* /*transfer*/) {
  uint64_t size = 0;
  QEL_TRY(ReadLe(source, &size, 8));
  // Checked before Clear, so an oversized record leaves the stream untouched.
  if (size > 0xFFFFFFFFu) return QEL_FAIL(QEL_E_DOES_NOT_FIT_32);
  // Clear switches to kind 1, so SetSize grows the stream's own block.
  Clear();
  QEL_TRY(SetSize(size));
  Result r = ReadExactly(source, data_, size_);
  if (r < 0) {
    Clear();
    return r;
  }
  // Set only after a complete read; CanSave depends on it.
  loaded_ = true;
  return QEL_OK;
}

}  // namespace qel
