// The sequential half shared by the random-access streams: Read, Write, GetPosition and Seek
// expressed through ReadAt, WriteAt and GetSize over a 64-bit position.
#pragma once

#include "fs/stream.h"

namespace qel {

template <class... Interfaces>
class StreamBase : public Implements<IStream, Interfaces...> {
 public:
  // ReadAt at the position; the position advances by what was read (by n when the caller
  // passes no count, which a successful read only allows when all n bytes came).
  // The caller's count pointer goes through as it is: ReadAt then refuses a short read that
  // has no count, instead of answering 0x6001018B with bytes the caller cannot count.
  Result Read(void* buffer, uint32_t n, uint32_t* count) override {
    Result r = this->ReadAt(position_, buffer, n, count);
    if (r >= 0) position_ += count != nullptr ? *count : n;
    return r;
  }
  Result Write(const void* buffer, uint32_t n, uint32_t* count) override {
    uint32_t put = 0;
    Result r = this->WriteAt(position_, buffer, n, count != nullptr ? count : &put);
    if (r >= 0) position_ += count != nullptr ? *count : n;
    return r;
  }
  Result GetPosition(uint64_t* position) override {
    if (position == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
    *position = position_;
    return QEL_OK;
  }
  // Origins 0 (begin), 1 (current), 2 (end, from GetSize); a target before the start keeps
  // the old position.
  Result Seek(int64_t offset, uint32_t origin) override {
    uint64_t from = 0;
    switch (origin) {
      case QEL_SEEK_BEGIN:
        break;
      case QEL_SEEK_CURRENT:
        from = position_;
        break;
      case QEL_SEEK_END:
        QEL_TRY(this->GetSize(&from));
        break;
      default:
        return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
    }
    uint64_t target = from + static_cast<uint64_t>(offset);
    // Overflow in either direction means the target is not a valid position.
    bool before = offset < 0 ? target > from : target < from;
    if (before || static_cast<int64_t>(target) < 0) return QEL_FAIL(QEL_E_SEEK_BEFORE_START);
    position_ = target;
    return QEL_OK;
  }
  Result Close() override { return QEL_OK; }
  uint8_t IsOpen() override { return 1; }
  uint8_t IsAsynchronous() override { return 0; }
  uint8_t CanRead() override { return 1; }

 protected:
  ~StreamBase() = default;
  uint64_t position_ = 0;
};

}  // namespace qel
