// DeflateStream and Bzip2Stream: a stream that decompresses what it reads from an inner
// stream, or compresses what is written to it into the inner stream. The two are twins over
// the support library's deflate and bzip2 contexts; all data passes through the context's one
// buffer.
#pragma once

#include "fs/stream.h"
#include "platform/sysx_compress.h"

namespace qel {

// The table of interface 33 as the compression streams implement it.
class ICompressionStream : public DestroyableInterface {
 public:
  static constexpr uint32_t kId = QEL_IID_STREAM;
  static constexpr uint32_t kMaxVersion = 1;
  virtual Result Read(void* buffer, uint32_t n, uint32_t* count) = 0;         // 2
  virtual Result Write(const void* buffer, uint32_t n, uint32_t* count) = 0;  // 3
  virtual void DestructorEntry(uint32_t flags) = 0;                           // 4, not for hosts
  virtual Result Close() = 0;                                                 // 5

 protected:
  ~ICompressionStream() = default;
};

// The shared machinery. `Context` is QelDeflateContext or QelBZ2Context.
template <class Context>
class CompressionStreamBase {
 public:
  CompressionStreamBase() = default;
  // Destruction finishes like Close but, unlike Close, cannot leave the context for a retry:
  // it is released even when finishing failed.
  ~CompressionStreamBase() {
    (void)Finish();
    Release();
  }
  CompressionStreamBase(const CompressionStreamBase&) = delete;
  CompressionStreamBase& operator=(const CompressionStreamBase&) = delete;

  bool IsInitialized() const { return context_ != nullptr; }

 protected:
  // Creates the context and runs `initialize(Context&)`; on failure the stream stays
  // uninitialised.
  template <class InitializeFn>
  [[nodiscard]] Result Start(IStream* inner, const void* self, bool compress, uint32_t bufferSize,
                             InitializeFn initialize);
  [[nodiscard]] Result DoRead(void* buffer, uint32_t n, uint32_t* count);
  [[nodiscard]] Result DoWrite(const void* buffer, uint32_t n, uint32_t* count);
  // Finishes compression (writing the last bytes), then destroys the context and forgets the
  // inner stream. 0 when not initialised.
  [[nodiscard]] Result Finish();

 private:
  // Destroys the context and forgets the inner stream.
  void Release();

  Context* context_ = nullptr;
  IStream* inner_ = nullptr;
  bool compress_ = false;
};

// The slots the two streams share, over the machinery above.
template <class Iface, class Context, class Derived>
class CompressionStreamSlots : public Implements<Iface>, public CompressionStreamBase<Context> {
 public:
  void Destroy(const ObjectAllocator* allocator) override {
    DestroyObject(static_cast<Derived*>(this), allocator);
  }
  Result Read(void* buffer, uint32_t n, uint32_t* count) override {
    return this->DoRead(buffer, n, count);
  }
  Result Write(const void* buffer, uint32_t n, uint32_t* count) override {
    return this->DoWrite(buffer, n, count);
  }
  void DestructorEntry(uint32_t) override {}
  Result Close() override { return this->Finish(); }

 protected:
  ~CompressionStreamSlots() = default;
};

class DeflateStream final
    : public CompressionStreamSlots<ICompressionStream, QelDeflateContext, DeflateStream> {
 public:
  // Fails with QEL_E_INVALID_ARGUMENT when already initialised, when `inner` is this object or
  // when `bufferSize` is 0. The context is set up for raw deflate data. `reserved` is not read.
  [[nodiscard]] Result Init(IStream* inner, bool compress, int32_t level, uint32_t bufferSize,
                            uint32_t reserved);
};

// Bzip2Stream's table has Init as slot 6.
class IBzip2Stream : public ICompressionStream {
 public:
  virtual Result Init(IStream* inner, uint32_t compress, uint32_t bufferSize, uint32_t level) = 0;

 protected:
  ~IBzip2Stream() = default;
};

class Bzip2Stream final : public CompressionStreamSlots<IBzip2Stream, QelBZ2Context, Bzip2Stream> {
 public:
  // As DeflateStream::Init; the level is the block size (1-9) when compressing.
  Result Init(IStream* inner, uint32_t compress, uint32_t bufferSize, uint32_t level) override;
};

}  // namespace qel
