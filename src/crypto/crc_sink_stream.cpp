// CrcSinkStream: Read and Write.
#include "crypto/crc_sink_stream.h"

namespace qel::crypto {

Result CrcSinkStream::Read(void*, uint32_t, uint32_t*) { return QEL_FAIL(QEL_E_NOT_IMPLEMENTED); }

// Zero bytes are accepted with any buffer and leave the CRC unchanged; count may be null.
Result CrcSinkStream::Write(const void* buffer, uint32_t n, uint32_t* count) {
  if (buffer == nullptr && n != 0) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  crc_.Add(buffer, n);
  if (count != nullptr) *count = n;
  return QEL_OK;
}

}  // namespace qel::crypto
