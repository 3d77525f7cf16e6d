// CrcSinkStream: a write-only stream (interface 33) that keeps the CRC-32 of everything written
// to it and stores nothing. The ZIP writer puts one beside its output so the checksum covers
// exactly the bytes handed to the compressor.
#pragma once

#include <qel/qel.h>

#include "fs/stream.h"
#include "platform/sysx_hash.h"

namespace qel::crypto {

class CrcSinkStream final : public Implements<IStream> {
 public:
  CrcSinkStream() = default;
  CrcSinkStream(const CrcSinkStream&) = delete;
  CrcSinkStream& operator=(const CrcSinkStream&) = delete;

  // The CRC-32 of the bytes written so far (0 before any).
  uint32_t Value() const { return crc_.Get(); }

  void Destroy(const ObjectAllocator* allocator) override { DestroyObject(this, allocator); }
  // A sink has nothing to read: QEL_E_NOT_IMPLEMENTED.
  Result Read(void* buffer, uint32_t n, uint32_t* count) override;
  // Takes the bytes into the CRC; *count = n when given. Null data with n > 0 is
  // QEL_E_INVALID_ARGUMENT and takes nothing.
  Result Write(const void* buffer, uint32_t n, uint32_t* count) override;
  // Nothing is stored, so there is no position, size or random access.
  Result GetPosition(uint64_t*) override { return QEL_FAIL(QEL_E_NOT_IMPLEMENTED); }
  Result Seek(int64_t, uint32_t) override { return QEL_FAIL(QEL_E_NOT_IMPLEMENTED); }
  Result GetSize(uint64_t*) override { return QEL_FAIL(QEL_E_NOT_IMPLEMENTED); }
  Result SetSize(uint64_t) override { return QEL_FAIL(QEL_E_NOT_IMPLEMENTED); }
  Result ReadAt(uint64_t, void*, uint32_t, uint32_t*) override {
    return QEL_FAIL(QEL_E_NOT_IMPLEMENTED);
  }
  Result WriteAt(uint64_t, const void*, uint32_t, uint32_t*) override {
    return QEL_FAIL(QEL_E_NOT_IMPLEMENTED);
  }
  Result MapView(uint64_t, uint32_t, const ObjectReceiver*, uint32_t) override {
    return QEL_FAIL(QEL_E_NOT_IMPLEMENTED);
  }
  void DestructorEntry(uint32_t) override {}
  Result Close() override { return QEL_OK; }
  uint8_t IsOpen() override { return 1; }
  uint8_t IsAsynchronous() override { return 0; }
  uint8_t CanRead() override { return 0; }
  uint8_t CanWrite() override { return 1; }

 private:
  QelMiniHashCrc32 crc_;
};

}  // namespace qel::crypto
