// HashStream: a stream read block by block into a digest algorithm.
#include "crypto/hash_stream.h"

#include "module/heap.h"
#include "module/result.h"

namespace qel::crypto {

Result HashStream(DigestAlgorithm* algorithm, IStream* stream, uint8_t* destination,
                  uint32_t destinationSize) {
  if (algorithm == nullptr || stream == nullptr || destination == nullptr)
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (destinationSize < algorithm->GetDigestSize()) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
  QEL_TRY(algorithm->Initialize());
  auto* buffer = static_cast<uint8_t*>(HeapAllocate(kHashStreamBufferSize));
  if (buffer == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  Result r = QEL_OK;
  for (;;) {
    uint32_t count = 0;
    r = stream->Read(buffer, kHashStreamBufferSize, &count);
    if (count > kHashStreamBufferSize) {
      r = QEL_FAIL(QEL_E_MALFORMED);
      break;
    }
    // Bytes that came with the end of data are still part of the stream.
    if (count != 0 && (r >= 0 || r == QEL_E_END_OF_DATA)) algorithm->Add(buffer, count);
    if (r < 0) break;
    if (count == 0) {
      r = QEL_E_END_OF_DATA;
      break;
    }
  }
  HeapFree(buffer);
  if (r != QEL_E_END_OF_DATA) return r;
  return algorithm->GetDigest(destination, destinationSize);
}

}  // namespace qel::crypto
