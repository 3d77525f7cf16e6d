// The window stream: the byte range [start, end) of another stream (not owned), seen as a
// stream of its own. Reads and writes are cut at the window's end; the underlying size is
// read once, on first use, and the window never grows.
#pragma once

#include "fs/stream_base.h"

namespace qel {

class WindowStream final : public StreamBase<IStreamSerialization> {
 public:
  // An end below the start is raised to the start.
  WindowStream(IStream* underlying, uint64_t start, uint64_t end);

  ~WindowStream();
  WindowStream(const WindowStream&) = delete;
  WindowStream& operator=(const WindowStream&) = delete;
  // Makes the window destroy its underlying stream (on the library heap) with itself; used
  // for windows rebuilt from a saved form, which bring their own underlying stream.
  void OwnUnderlying() { ownsUnderlying_ = true; }

  // The window size (0 when the underlying stream ends before the start).
  [[nodiscard]] Result WindowSize(uint64_t* size);

  void Destroy(const ObjectAllocator* allocator) override { DestroyObject(this, allocator); }
  Result GetSize(uint64_t* size) override;
  Result SetSize(uint64_t) override { return QEL_FAIL(QEL_E_NOT_IMPLEMENTED); }
  Result ReadAt(uint64_t offset, void* buffer, uint32_t n, uint32_t* count) override;
  Result WriteAt(uint64_t offset, const void* buffer, uint32_t n, uint32_t* count) override;
  Result MapView(uint64_t offset, uint32_t length, const ObjectReceiver* receiver,
                 uint32_t readOnly) override;
  void DestructorEntry(uint32_t) override {}
  uint8_t CanRead() override { return underlying_->CanRead(); }
  uint8_t CanWrite() override { return underlying_->CanWrite(); }

  uint8_t CanSave(uint32_t argument) override;
  Result Save(IStream* target, IHandleTransfer* transfer) override;
  Result Load(IStream* source, IHandleTransfer* transfer) override;

 private:
  // Cuts [offset, offset + n) to the window: false when nothing of it lies inside.
  [[nodiscard]] Result Cut(uint64_t offset, uint32_t n, uint32_t* cutN, bool* wasCut);
  IStreamSerialization* UnderlyingSerialization();

  IStream* underlying_;
  bool ownsUnderlying_ = false;
  uint64_t start_;
  uint64_t end_;
  uint64_t cachedSize_ = ~uint64_t{0};  // all ones: not read yet
  uint64_t effectiveEnd_ = 0;
  uint64_t windowSize_ = 0;
};

}  // namespace qel
