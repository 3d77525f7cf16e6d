// The buffered writer.
#include "fs/buffered_writer.h"

#include <cstring>

#include "module/heap.h"

namespace qel {

BufferedWriter::~BufferedWriter() {
  // Destruction cannot report: pending bytes are written on a best-effort basis.
  (void)Flush();
  HeapFree(buffer_);
}

Result BufferedWriter::Init(IStream* underlying, uint32_t capacity) {
  if (capacity == 0) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  // The new buffer is allocated before anything changes, so a zero capacity or a failed allocation
  // leaves the writer as it was; only then are pending bytes flushed to the old target and the old
  // buffer freed.
  auto* buffer = static_cast<uint8_t*>(HeapAllocate(capacity));
  if (buffer == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  (void)Flush();
  HeapFree(buffer_);
  underlying_ = underlying;
  buffer_ = buffer;
  capacity_ = capacity;
  pending_ = 0;
  return QEL_OK;
}

Result BufferedWriter::Flush() {
  if (pending_ == 0 || underlying_ == nullptr) return QEL_OK;
  Result r = WriteAll(underlying_, buffer_, pending_);
  if (r < 0) return r;  // the bytes stay pending for a retry
  pending_ = 0;
  return QEL_OK;
}

Result BufferedWriter::Write(const void* buffer, uint32_t n, uint32_t* count) {
  if (underlying_ == nullptr) return QEL_FAIL(QEL_E_NO_UNDERLYING_OBJECT);
  // Writes larger than the whole buffer bypass it, after pending bytes go out so order is kept:
  // capacity 16, pending 4, n 20 flushes the 4, then writes the 20 directly.
  if (n > capacity_) {
    QEL_TRY(Flush());
    QEL_TRY(WriteAll(underlying_, buffer, n));
  } else {
    // Otherwise flush only when room is short: capacity 16, pending 10, n 8 leaves 6 free, so
    // flush first and the 8 land at offset 0.
    if (capacity_ - pending_ < n) QEL_TRY(Flush());
    std::memcpy(buffer_ + pending_, buffer, n);
    pending_ += n;
  }
  if (count != nullptr) *count = n;
  return QEL_OK;
}

}  // namespace qel
