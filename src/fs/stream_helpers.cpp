// Helpers over any stream: exact reads and writes, little-endian fields, CopyFrom, MapAtLeast.
#include <cstring>

#include "fs/mapped_view.h"
#include "fs/stream.h"

namespace qel {

// Loops because Read may deliver fewer bytes than asked. A non-failing status such as a short read
// keeps the loop going, a successful zero-byte read becomes QEL_E_END_OF_DATA, and n = 0 returns
// without calling Read.
Result ReadExactly(IStream* stream, void* buffer, uint32_t n) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  while (n != 0) {
    uint32_t got = 0;
    Result r = stream->Read(p, n, &got);
    if (r < 0) return r;
    if (got == 0) return QEL_FAIL(QEL_E_END_OF_DATA);
    p += got;
    n -= got;
  }
  return QEL_OK;
}

// Same loop for writing: a successful write that stores nothing ends in QEL_E_END_OF_DATA instead
// of looping forever.
Result WriteAll(IStream* stream, const void* buffer, uint32_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  while (n != 0) {
    uint32_t put = 0;
    QEL_TRY(stream->Write(p, n, &put));
    if (put == 0) return QEL_FAIL(QEL_E_END_OF_DATA);
    p += put;
    n -= put;
  }
  return QEL_OK;
}

// Least significant byte first: the value 0x0102 with 2 bytes writes 02, then 01.
Result WriteLe(IStream* stream, uint64_t value, uint32_t bytes) {
  uint8_t b[8];
  for (uint32_t i = 0; i < bytes; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
  return WriteAll(stream, b, bytes);
}

// `*value` is set only after all bytes have arrived, so a failed read leaves it untouched.
Result ReadLe(IStream* stream, uint64_t* value, uint32_t bytes) {
  uint8_t b[8];
  QEL_TRY(ReadExactly(stream, b, bytes));
  uint64_t v = 0;
  for (uint32_t i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
  *value = v;
  return QEL_OK;
}

Result CopyFrom(IStream* destination, IStream* source) {
  uint8_t block[4096];
  for (;;) {
    uint32_t got = 0;
    Result r = source->Read(block, sizeof block, &got);
    // A result whose low 16 bits are 0x018B ends the loop as success, even when its sign marks a
    // failure. Bytes delivered with it are still written first.
    bool endOfData = (static_cast<uint32_t>(r) & 0xFFFFu) == 0x018Bu;
    if (r < 0 && !endOfData) return r;
    if (got != 0) QEL_TRY(WriteAll(destination, block, got));
    if (endOfData || got == 0) return QEL_OK;
  }
}

Result MapAtLeast(IStream* stream, uint64_t offset, uint32_t length, IMappedView** view,
                  bool readOnly) {
  IMappedView* mapped = nullptr;
  // The receiver's table stores the delivered view in `mapped`.
  ObjectReceiver receiver{&kKeepViewReceiverTable, &mapped, 1, {nullptr, nullptr}};
  QEL_TRY(stream->MapView(offset, length, &receiver, readOnly ? 1 : 0));
  if (mapped->usableLength == 0) {
    (void)mapped->Destroy();
    return QEL_FAIL(QEL_E_END_OF_DATA);
  }
  *view = mapped;
  // The view is handed out both on success and on QEL_S_SHORT_READ; the caller then owns it and
  // must call Destroy.
  return mapped->usableLength < length ? QEL_S_SHORT_READ : QEL_OK;
}

}  // namespace qel
