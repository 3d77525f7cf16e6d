// Arbitrary bytes through both decompressors: every outcome must be a result code, never a
// crash, a hang or a leak; output is bounded by what the caller asked for.
#include <cstddef>
#include <cstdint>

#include "archive/compression_stream.h"
#include "fs/memory_stream.h"

namespace {

template <class S, class InitFn>
void Drain(const uint8_t* data, size_t size, InitFn init) {
  qel::MemoryStream in;
  uint32_t count = 0;
  if (in.WriteAt(0, data, static_cast<uint32_t>(size), &count) < 0) return;
  S s;
  if (init(s, &in) < 0) return;
  uint8_t buffer[4096];
  for (int reads = 0; reads < 100000; ++reads) {
    count = 0;
    Result r = s.Read(buffer, sizeof buffer, &count);
    if (r < 0) break;
    if (count == 0 || count > sizeof buffer) __builtin_trap();  // success must make progress
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the buffer size so small buffers get their share of inputs.
  uint32_t bufferSize = 1u + data[0] * 37u;
  Drain<qel::DeflateStream>(data + 1, size - 1, [&](qel::DeflateStream& s, qel::IStream* in) {
    return s.Init(in, false, 4096, bufferSize, 0);
  });
  Drain<qel::Bzip2Stream>(data + 1, size - 1, [&](qel::Bzip2Stream& s, qel::IStream* in) {
    return s.Init(in, 0, bufferSize, 9);
  });
  return 0;
}
