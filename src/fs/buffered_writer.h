// The buffered writer: collects small writes and hands them to another stream (not owned) in
// blocks of its fixed capacity. It only writes; every other stream operation is refused.
#pragma once

#include "fs/stream.h"

namespace qel {

class BufferedWriter final : public Implements<IStream> {
 public:
  BufferedWriter() = default;
  ~BufferedWriter();
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  // Allocates the buffer; QEL_E_OUT_OF_MEMORY when it cannot, QEL_E_INVALID_ARGUMENT for a
  // zero capacity.
  [[nodiscard]] Result Init(IStream* underlying, uint32_t capacity);
  // Writes the pending bytes out (0 when there are none).
  [[nodiscard]] Result Flush();

  void Destroy(const ObjectAllocator* allocator) override { DestroyObject(this, allocator); }
  Result Read(void*, uint32_t, uint32_t*) override { return QEL_FAIL(QEL_E_NOT_SUPPORTED); }
  Result Write(const void* buffer, uint32_t n, uint32_t* count) override;
  Result GetPosition(uint64_t*) override { return QEL_FAIL(QEL_E_NOT_SUPPORTED); }
  Result Seek(int64_t, uint32_t) override { return QEL_FAIL(QEL_E_NOT_SUPPORTED); }
  Result GetSize(uint64_t*) override { return QEL_FAIL(QEL_E_NOT_SUPPORTED); }
  Result SetSize(uint64_t) override { return QEL_FAIL(QEL_E_NOT_SUPPORTED); }
  Result ReadAt(uint64_t, void*, uint32_t, uint32_t*) override {
    return QEL_FAIL(QEL_E_NOT_SUPPORTED);
  }
  Result WriteAt(uint64_t, const void*, uint32_t, uint32_t*) override {
    return QEL_FAIL(QEL_E_NOT_SUPPORTED);
  }
  Result MapView(uint64_t, uint32_t, const ObjectReceiver*, uint32_t) override {
    return QEL_FAIL(QEL_E_NOT_SUPPORTED);
  }
  void DestructorEntry(uint32_t) override {}
  Result Close() override { return Flush(); }
  uint8_t IsOpen() override { return underlying_ != nullptr ? 1 : 0; }
  uint8_t IsAsynchronous() override { return 0; }
  uint8_t CanRead() override { return 0; }
  uint8_t CanWrite() override { return underlying_ != nullptr ? 1 : 0; }

 private:
  IStream* underlying_ = nullptr;
  uint8_t* buffer_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t pending_ = 0;
};

}  // namespace qel
