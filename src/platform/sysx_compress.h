// The support library's compression contexts: a deflate context (zlib underneath) and a bzip2
// context (libbz2 underneath) with the same set of calls. Each owns one working buffer of the
// size given to Initialize: the input buffer when decompressing, the output buffer when
// compressing (next-out and avail-out start out covering it).
#pragma once

#include <qel/qel.h>
#include <stdint.h>

#include "platform/sysx.h"

class QEL_SYSX_API QelCompressContextBase {
 public:
  void SetNextIn(const uint8_t* p) { nextIn_ = p; }
  const uint8_t* GetNextIn() const { return nextIn_; }
  void SetAvailIn(uint32_t n) { availIn_ = n; }
  uint32_t GetAvailIn() const { return availIn_; }
  void SetNextOut(uint8_t* p) { nextOut_ = p; }
  uint8_t* GetNextOut() const { return nextOut_; }
  void SetAvailOut(uint32_t n) { availOut_ = n; }
  uint32_t GetAvailOut() const { return availOut_; }
  uint8_t* GetBuffer() const { return buffer_; }
  uint32_t GetBufferSize() const { return bufferSize_; }
  // Largest avail-in or avail-out count one call accepts.
  uint32_t GetMaxAvail() const { return 0xFFFFFFFFu; }
  // True once Decompress has seen the end of the compressed stream.
  bool IsStreamEnd() const { return streamEnd_; }

 protected:
  QelCompressContextBase() = default;
  ~QelCompressContextBase();
  // Allocates the working buffer; QEL_E_OUT_OF_MEMORY on failure.
  Result AllocateBuffer(uint32_t size);

  const uint8_t* nextIn_ = nullptr;
  uint32_t availIn_ = 0;
  uint8_t* nextOut_ = nullptr;
  uint32_t availOut_ = 0;
  uint8_t* buffer_ = nullptr;
  uint32_t bufferSize_ = 0;
  bool compress_ = false;
  bool initialized_ = false;
  bool streamEnd_ = false;
};

class QEL_SYSX_API QelDeflateContext : public QelCompressContextBase {
 public:
  QelDeflateContext();
  ~QelDeflateContext();
  QelDeflateContext(const QelDeflateContext&) = delete;
  QelDeflateContext& operator=(const QelDeflateContext&) = delete;

  // Sets up compression (level 0-9, anything else the default) or decompression (level not
  // read). `raw` selects raw deflate data without the zlib header and checksum, as ZIP stores
  // it. QEL_E_INVALID_ARGUMENT for a zero buffer size or a second call.
  Result Initialize(uint32_t bufferSize, bool compress, int32_t level, bool raw);
  // Consumes input into output without finishing. Negative on failure.
  Result Compress();
  // Finishes: QEL_S_SHORT_READ (0x6001018B) when all output has been produced, 0 while more
  // remains (call again after making room), negative on failure.
  Result CompressFinish();
  // Inflates input into output; the end of the stream sets IsStreamEnd. Malformed data gives
  // QEL_E_MALFORMED.
  Result Decompress();

 private:
  struct State;
  State* state_;
};

class QEL_SYSX_API QelBZ2Context : public QelCompressContextBase {
 public:
  QelBZ2Context();
  ~QelBZ2Context();
  QelBZ2Context(const QelBZ2Context&) = delete;
  QelBZ2Context& operator=(const QelBZ2Context&) = delete;

  // Sets up compression with block size `level` (1-9; other values take 9) or decompression.
  Result Initialize(uint32_t bufferSize, bool compress, uint8_t level);
  Result Compress();
  Result CompressFinish();
  Result Decompress();

 private:
  struct State;
  State* state_;
};
