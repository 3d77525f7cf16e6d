// The read and write loops of the compression streams.
#include "archive/compression_stream.h"

#include "module/heap.h"

namespace qel {

// Creates and initializes a context, and attaches it and the inner stream only after
// initialization succeeds; on failure the context is freed and the stream stays unstarted. A
// second Start, a missing inner stream, an inner stream that is this stream itself, or a zero
// buffer size is rejected.
template <class Context>
template <class InitializeFn>
Result CompressionStreamBase<Context>::Start(IStream* inner, const void* self, bool compress,
                                             uint32_t bufferSize, InitializeFn initialize) {
  if (context_ != nullptr || inner == nullptr || static_cast<const void*>(inner) == self ||
      bufferSize == 0) {
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  }
  Context* context = HeapNew<Context>();
  if (context == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  Result r = initialize(*context);
  if (r < 0) {
    HeapDelete(context);
    return r;
  }
  context_ = context;
  inner_ = inner;
  compress_ = compress;
  return QEL_OK;
}

// With `count`, returns as soon as any output exists, which gives a short read; without it, keeps
// going until all `n` bytes are produced.
template <class Context>
Result CompressionStreamBase<Context>::DoRead(void* buffer, uint32_t n, uint32_t* count) {
  if (n == 0) return QEL_OK;
  if (context_ == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  Context& c = *context_;
  auto* out = static_cast<uint8_t*>(buffer);
  c.SetNextOut(out);
  uint32_t produced = 0;
  while (!c.IsStreamEnd()) {
    bool dry = false;
    // The input buffer is refilled from the inner stream only once the context has consumed all of
    // it; an end-of-data result or a zero-byte read marks the inner stream dry.
    if (c.GetAvailIn() == 0) {
      uint32_t got = 0;
      Result r = inner_->Read(c.GetBuffer(), c.GetBufferSize(), &got);
      if (r == QEL_E_END_OF_DATA || (r >= 0 && got == 0)) {
        dry = true;
      } else if (r < 0) {
        return r;
      } else {
        c.SetNextIn(c.GetBuffer());
        c.SetAvailIn(got);
      }
    }
    uint32_t room = n - produced;
    // Output per step is capped at the context's maximum, so a large `n` is filled over several
    // steps.
    c.SetAvailOut(room < c.GetMaxAvail() ? room : c.GetMaxAvail());
    const uint8_t* before = c.GetNextOut();
    QEL_TRY(c.Decompress());
    // The inner stream has run dry. Input the context has already taken in may still owe
    // output (the rest of a long match, with the final bytes read); only when nothing more
    // comes out before the end of the compressed data is the data cut short.
    if (dry && c.GetNextOut() == before && !c.IsStreamEnd()) {
      return QEL_FAIL(QEL_E_TRUNCATED);
    }
    // Measured from the start of the caller's buffer, so it counts the output of every step in
    // this call.
    produced = static_cast<uint32_t>(c.GetNextOut() - out);
    if (count != nullptr) {
      if (produced > 0) {
        *count = produced;
        return QEL_OK;
      }
    } else if (produced == n) {
      return QEL_OK;
    }
  }
  // Past the end of the compressed data.
  if (count != nullptr) *count = produced;
  // Leftover input after the end of the compressed data is reported as trailing data; otherwise
  // the reader has reached the end. *count is set either way.
  return QEL_FAIL(c.GetAvailIn() != 0 ? QEL_E_TRAILING_DATA : QEL_E_END_OF_DATA);
}

// Feeds the input in pieces no larger than the context's maximum and writes the output buffer to
// the inner stream only when it is full; bytes still in it wait for a later write or for Finish.
template <class Context>
Result CompressionStreamBase<Context>::DoWrite(const void* buffer, uint32_t n, uint32_t* count) {
  if (n == 0) return QEL_OK;
  if (context_ == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  Context& c = *context_;
  auto* in = static_cast<const uint8_t*>(buffer);
  c.SetNextIn(in);
  uint32_t consumed = 0;
  while (consumed < n) {
    uint32_t left = n - consumed;
    c.SetAvailIn(left < c.GetMaxAvail() ? left : c.GetMaxAvail());
    QEL_TRY(c.Compress());
    if (c.GetAvailOut() == 0) {
      QEL_TRY(WriteAll(inner_, c.GetBuffer(), c.GetBufferSize()));
      c.SetNextOut(c.GetBuffer());
      c.SetAvailOut(c.GetBufferSize());
    }
    // Taken from how far the context advanced its input pointer, since one step need not take a
    // whole piece.
    consumed = static_cast<uint32_t>(c.GetNextIn() - in);
  }
  if (count != nullptr) *count = n;
  return QEL_OK;
}

template <class Context>
Result CompressionStreamBase<Context>::Finish() {
  if (context_ == nullptr) return QEL_OK;
  Context& c = *context_;
  Result result = QEL_OK;
  // Only a compressing stream has output to flush; a decompressing one is simply released.
  if (compress_) {
    c.SetNextIn(nullptr);
    c.SetAvailIn(0);
    for (;;) {
      Result r = c.CompressFinish();
      if (r < 0) return r;
      uint32_t produced = static_cast<uint32_t>(c.GetNextOut() - c.GetBuffer());
      QEL_TRY(WriteAll(inner_, c.GetBuffer(), produced));
      c.SetNextOut(c.GetBuffer());
      c.SetAvailOut(c.GetBufferSize());
      // QEL_S_SHORT_READ ends the loop after its last output is written. An error returns earlier,
      // without releasing the context.
      if (r == QEL_S_SHORT_READ) break;
    }
  }
  Release();
  return result;
}

template <class Context>
void CompressionStreamBase<Context>::Release() {
  HeapDelete(context_);
  context_ = nullptr;
  inner_ = nullptr;
}

// The member templates are defined in this file, so these explicit instantiations are what provide
// them for the two contexts.
template class CompressionStreamBase<QelDeflateContext>;
template class CompressionStreamBase<QelBZ2Context>;

Result DeflateStream::Init(IStream* inner, bool compress, int32_t level, uint32_t bufferSize,
                           uint32_t /*reserved*/) {
  // `self` is this stream seen as an ICompressionStream, which lets Start refuse an inner stream
  // that is the stream itself.
  return Start(inner, static_cast<ICompressionStream*>(this), compress, bufferSize,
               [&](QelDeflateContext& c) { return c.Initialize(bufferSize, compress, level, true); });
}

Result Bzip2Stream::Init(IStream* inner, uint32_t compress, uint32_t bufferSize, uint32_t level) {
  return Start(inner, static_cast<ICompressionStream*>(this), compress != 0, bufferSize,
               [&](QelBZ2Context& c) {
                 return c.Initialize(bufferSize, compress != 0, static_cast<uint8_t>(level));
               });
}

}  // namespace qel
