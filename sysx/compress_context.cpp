// The compression contexts over zlib and libbz2. The library's streams drive them through
// next/avail pointers like the underlying libraries, so the contexts copy those fields into
// the library state around each call.
#include <bzlib.h>
#include <zlib.h>

#include <new>

#include "platform/nt_heap.h"
#include "platform/sysx_compress.h"

// Runs after the derived destructor has ended the codec. It frees the work buffer that
// AllocateBuffer made, if that allocation happened.
QelCompressContextBase::~QelCompressContextBase() {
  if (buffer_ != nullptr) RtlFreeHeap(RtlProcessHeap(), 0, buffer_);
}

// Called only after Initialize has set up the codec. A compressing context points its output
// window at the whole buffer, so the first Compress writes from its start; a decompressing context
// leaves the window to its caller. On failure buffer_ stays null and bufferSize_ is left
// unchanged.
Result QelCompressContextBase::AllocateBuffer(uint32_t size) {
  buffer_ = static_cast<uint8_t*>(RtlAllocateHeap(RtlProcessHeap(), 0, size));
  if (buffer_ == nullptr) return QEL_E_OUT_OF_MEMORY;
  bufferSize_ = size;
  if (compress_) {
    nextOut_ = buffer_;
    availOut_ = size;
  }
  return QEL_OK;
}

// ---------------------------------------------------------------- deflate

struct QelDeflateContext::State {
  z_stream z{};
};

QelDeflateContext::QelDeflateContext() : state_(nullptr) {}

// State exists only once Initialize has run, so an unused context has nothing to release. The
// stream is ended only if its init call succeeded (initialized_), using the End call that matches
// its direction. The placement-constructed State is then destroyed explicitly before its heap
// block is freed.
QelDeflateContext::~QelDeflateContext() {
  if (state_ == nullptr) return;
  if (initialized_) {
    if (compress_) {
      deflateEnd(&state_->z);
    } else {
      inflateEnd(&state_->z);
    }
  }
  state_->~State();
  RtlFreeHeap(RtlProcessHeap(), 0, state_);
}

// A second call, or a zero buffer size, is rejected. A level outside 0..9 falls back to zlib's
// default. Raw selects negative window bits, which gives a bare deflate stream with no zlib header
// or checksum; otherwise the zlib wrapper is used with the largest window. If AllocateBuffer
// fails, the stream stays initialized and the destructor ends it.
Result QelDeflateContext::Initialize(uint32_t bufferSize, bool compress, int32_t level, bool raw) {
  if (initialized_ || bufferSize == 0) return QEL_E_INVALID_ARGUMENT;
  void* memory = RtlAllocateHeap(RtlProcessHeap(), 0, sizeof(State));
  if (memory == nullptr) return QEL_E_OUT_OF_MEMORY;
  // Value-initialization leaves zalloc, zfree and opaque null, so zlib uses its own allocator.
  state_ = new (memory) State();
  compress_ = compress;
  int windowBits = raw ? -MAX_WBITS : MAX_WBITS;
  int rc = compress ? deflateInit2(&state_->z, level >= 0 && level <= 9 ? level : Z_DEFAULT_COMPRESSION,
                                   Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY)
                    : inflateInit2(&state_->z, windowBits);
  // A failure here leaves initialized_ false, so the destructor frees State without ending the
  // stream.
  if (rc != Z_OK) return rc == Z_MEM_ERROR ? QEL_E_OUT_OF_MEMORY : QEL_E_INVALID_ARGUMENT;
  initialized_ = true;
  Result r = AllocateBuffer(bufferSize);
  if (r < 0) return r;
  return QEL_OK;
}

namespace {

// zlib declares next_in without const, hence the cast; deflate and inflate only read through it.
void Load(z_stream& z, const uint8_t* nextIn, uint32_t availIn, uint8_t* nextOut,
          uint32_t availOut) {
  z.next_in = const_cast<Bytef*>(nextIn);
  z.avail_in = availIn;
  z.next_out = nextOut;
  z.avail_out = availOut;
}

// Success, end of stream and no-progress all map to QEL_OK. Callers therefore judge progress from
// the moved next/avail fields, not from the result.
Result FromZlib(int rc) {
  switch (rc) {
    case Z_OK:
    case Z_STREAM_END:
    case Z_BUF_ERROR:  // no progress possible now: not an error, the caller brings more
      return QEL_OK;
    case Z_MEM_ERROR:
      return QEL_E_OUT_OF_MEMORY;
    default:
      return QEL_E_MALFORMED;
  }
}

}  // namespace

// Every zlib call goes through this. It loads the context's four window fields, runs the call, and
// copies the advanced pointers and remaining counts back. The caller then sees how much input was
// consumed and how much output was produced.
#define QEL_ZLIB_CALL(call)                                                        \
  do {                                                                             \
    Load(state_->z, nextIn_, availIn_, nextOut_, availOut_);                       \
    rc = (call);                                                                   \
    nextIn_ = state_->z.next_in;                                                   \
    availIn_ = state_->z.avail_in;                                                 \
    nextOut_ = state_->z.next_out;                                                 \
    availOut_ = state_->z.avail_out;                                               \
  } while (0)

Result QelDeflateContext::Compress() {
  if (!initialized_ || !compress_) return QEL_E_INVALID_ARGUMENT;
  int rc;
  // With Z_NO_FLUSH zlib may hold input back, so output can stay empty until more input arrives or
  // CompressFinish runs.
  QEL_ZLIB_CALL(deflate(&state_->z, Z_NO_FLUSH));
  return FromZlib(rc);
}

// Repeat this call, draining output between calls: Z_OK means more compressed data is still
// pending. The end of the stream comes back as QEL_S_SHORT_READ so the caller can tell completion
// from an ordinary success.
Result QelDeflateContext::CompressFinish() {
  if (!initialized_ || !compress_) return QEL_E_INVALID_ARGUMENT;
  int rc;
  QEL_ZLIB_CALL(deflate(&state_->z, Z_FINISH));
  if (rc == Z_STREAM_END) return QEL_S_SHORT_READ;
  return FromZlib(rc);
}

Result QelDeflateContext::Decompress() {
  if (!initialized_ || compress_) return QEL_E_INVALID_ARGUMENT;
  // streamEnd_ is sticky. Once the deflate stream has ended, further calls succeed without
  // touching zlib and leave any trailing input unconsumed.
  if (streamEnd_) return QEL_OK;
  int rc;
  QEL_ZLIB_CALL(inflate(&state_->z, Z_NO_FLUSH));
  if (rc == Z_STREAM_END) streamEnd_ = true;
  // No preset dictionary is ever supplied, so a stream that asks for one counts as malformed.
  if (rc == Z_NEED_DICT) return QEL_E_MALFORMED;
  return FromZlib(rc);
}

// ---------------------------------------------------------------- bzip2

struct QelBZ2Context::State {
  bz_stream bz{};
};

QelBZ2Context::QelBZ2Context() : state_(nullptr) {}

// Same teardown as the deflate context, using the bzip2 End call that matches the direction.
QelBZ2Context::~QelBZ2Context() {
  if (state_ == nullptr) return;
  if (initialized_) {
    if (compress_) {
      BZ2_bzCompressEnd(&state_->bz);
    } else {
      BZ2_bzDecompressEnd(&state_->bz);
    }
  }
  state_->~State();
  RtlFreeHeap(RtlProcessHeap(), 0, state_);
}

// Any level outside 1..9, including 0, becomes 9, the largest block size. Verbosity and work
// factor are 0 (library defaults). Decompression uses small=0, the faster mode that needs more
// memory.
Result QelBZ2Context::Initialize(uint32_t bufferSize, bool compress, uint8_t level) {
  if (initialized_ || bufferSize == 0) return QEL_E_INVALID_ARGUMENT;
  void* memory = RtlAllocateHeap(RtlProcessHeap(), 0, sizeof(State));
  if (memory == nullptr) return QEL_E_OUT_OF_MEMORY;
  state_ = new (memory) State();
  compress_ = compress;
  int rc = compress ? BZ2_bzCompressInit(&state_->bz, level >= 1 && level <= 9 ? level : 9, 0, 0)
                    : BZ2_bzDecompressInit(&state_->bz, 0, 0);
  if (rc != BZ_OK) return rc == BZ_MEM_ERROR ? QEL_E_OUT_OF_MEMORY : QEL_E_INVALID_ARGUMENT;
  initialized_ = true;
  return AllocateBuffer(bufferSize);
}

namespace {
// All run, flush and finish progress codes and the stream end count as success. Sequence,
// parameter, data and all other errors become QEL_E_MALFORMED.
Result FromBzip2(int rc) {
  switch (rc) {
    case BZ_OK:
    case BZ_RUN_OK:
    case BZ_FLUSH_OK:
    case BZ_FINISH_OK:
    case BZ_STREAM_END:
      return QEL_OK;
    case BZ_MEM_ERROR:
      return QEL_E_OUT_OF_MEMORY;
    default:
      return QEL_E_MALFORMED;
  }
}
}  // namespace

// The bzip2 counterpart of QEL_ZLIB_CALL; bz_stream uses char pointers, hence the casts.
#define QEL_BZ2_CALL(call)                                                        \
  do {                                                                            \
    state_->bz.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(nextIn_));  \
    state_->bz.avail_in = availIn_;                                               \
    state_->bz.next_out = reinterpret_cast<char*>(nextOut_);                      \
    state_->bz.avail_out = availOut_;                                             \
    rc = (call);                                                                  \
    nextIn_ = reinterpret_cast<const uint8_t*>(state_->bz.next_in);               \
    availIn_ = state_->bz.avail_in;                                               \
    nextOut_ = reinterpret_cast<uint8_t*>(state_->bz.next_out);                   \
    availOut_ = state_->bz.avail_out;                                             \
  } while (0)

Result QelBZ2Context::Compress() {
  if (!initialized_ || !compress_) return QEL_E_INVALID_ARGUMENT;
  if (availIn_ == 0) return QEL_OK;  // libbz2 treats an empty run as a sequence error
  int rc;
  QEL_BZ2_CALL(BZ2_bzCompress(&state_->bz, BZ_RUN));
  return FromBzip2(rc);
}

Result QelBZ2Context::CompressFinish() {
  if (!initialized_ || !compress_) return QEL_E_INVALID_ARGUMENT;
  int rc;
  QEL_BZ2_CALL(BZ2_bzCompress(&state_->bz, BZ_FINISH));
  // BZ_FINISH_OK means more output is pending and the call must be repeated after draining. The
  // finished stream is reported as QEL_S_SHORT_READ, as in the deflate context.
  if (rc == BZ_STREAM_END) return QEL_S_SHORT_READ;
  return FromBzip2(rc);
}

Result QelBZ2Context::Decompress() {
  if (!initialized_ || compress_) return QEL_E_INVALID_ARGUMENT;
  if (streamEnd_) return QEL_OK;
  if (availIn_ == 0) return QEL_OK;  // nothing to work on; the caller brings more input
  int rc;
  QEL_BZ2_CALL(BZ2_bzDecompress(&state_->bz));
  // After this, later calls return at once, as in the deflate context.
  if (rc == BZ_STREAM_END) streamEnd_ = true;
  return FromBzip2(rc);
}
