// DeflateStream and Bzip2Stream against raw zlib and libbz2 with the same buffer sizes, on
// mixed data (text runs and noise). Reported as bytes per second of uncompressed data.
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <zlib.h>

#include <string>

#include "archive/compression_stream.h"
#include "fs/memory_stream.h"

namespace {

// Test input cached in a static string and rebuilt only when a different size is requested, so an
// earlier reference sees the new contents after such a call. A fixed-seed xorshift picks, six
// times in eight, one of six words, and otherwise one noise byte from bits 8 to 15 of its state.
const std::string& Mixed(size_t n) {
  static std::string data;
  if (data.size() != n) {
    data.clear();
    uint32_t x = 2463534242u;
    static const char* kWords[] = {"archive ", "stream ", "entry ", "header ", "data ", "zip "};
    while (data.size() < n) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      if ((x & 7) < 6) {
        data += kWords[x % 6];
      } else {
        data.push_back(static_cast<char>(x >> 8));
      }
    }
    // The last word may overshoot, so the data is cut to exactly n.
    data.resize(n);
  }
  return data;
}

// Raw deflate of a whole buffer at level 6; negative window bits mean no zlib header or trailer.
// Output is drained through a bufferSize buffer, and Z_FINISH is repeated until deflate reports
// the end of the stream.
std::string ZlibRawDeflate(const std::string& in, uint32_t bufferSize) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out, buffer(bufferSize, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = bufferSize;
    rc = deflate(&z, Z_FINISH);
    out.append(buffer.data(), bufferSize - z.avail_out);
  } while (rc != Z_STREAM_END);
  deflateEnd(&z);
  return out;
}

// 64 MiB for deflate and 8 MiB for bzip2. Because the sizes differ, Mixed rebuilds its data when a
// benchmark of the other kind starts, and this always happens before the timed loop.
constexpr size_t kDeflateSize = 64u << 20;
constexpr size_t kBzip2Size = 8u << 20;

void BM_ZlibInflate(benchmark::State& state) {
  // Compressed once, outside the timed loop, so only inflation is measured.
  std::string compressed = ZlibRawDeflate(Mixed(kDeflateSize), 0x8000);
  std::string out(0x10000, '\0');
  for (auto _ : state) {
    z_stream z{};
    // -15 matches the raw stream that ZlibRawDeflate writes.
    inflateInit2(&z, -15);
    size_t offset = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      if (z.avail_in == 0) {  // feed in 64 KiB pieces, as the stream does from its buffer
        size_t n = std::min<size_t>(0x10000, compressed.size() - offset);
        z.next_in = reinterpret_cast<Bytef*>(compressed.data() + offset);
        z.avail_in = static_cast<uInt>(n);
        offset += n;
      }
      // Output goes to the same 64 KiB buffer every call and is discarded.
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&z, Z_NO_FLUSH);
    }
    inflateEnd(&z);
  }
  state.SetBytesProcessed(state.iterations() * kDeflateSize);
}

void BM_DeflateStreamRead(benchmark::State& state) {
  std::string compressed = ZlibRawDeflate(Mixed(kDeflateSize), 0x8000);
  // The compressed bytes are copied into a memory stream once; each iteration rewinds it and
  // decodes with a new DeflateStream.
  qel::MemoryStream in;
  uint32_t count = 0;
  (void)in.WriteAt(0, compressed.data(), static_cast<uint32_t>(compressed.size()), &count);
  std::string out(0x10000, '\0');
  for (auto _ : state) {
    (void)in.Seek(0, QEL_SEEK_BEGIN);
    qel::DeflateStream s;
    (void)s.Init(&in, false, 4096, 0x10000, 0);
    // The loop ends only when Read returns a negative result; count is not checked.
    while (s.Read(out.data(), static_cast<uint32_t>(out.size()), &count) >= 0) {
    }
  }
  state.SetBytesProcessed(state.iterations() * kDeflateSize);
}

void BM_ZlibDeflate(benchmark::State& state) {
  const std::string& data = Mixed(kDeflateSize);
  for (auto _ : state) benchmark::DoNotOptimize(ZlibRawDeflate(data, 0x8000));
  state.SetBytesProcessed(state.iterations() * kDeflateSize);
}

void BM_DeflateStreamWrite(benchmark::State& state) {
  const std::string& data = Mixed(kDeflateSize);
  for (auto _ : state) {
    // A new memory stream each iteration, so compressed output never accumulates across
    // iterations.
    qel::MemoryStream out;
    qel::DeflateStream s;
    (void)s.Init(&out, true, 6, 0x8000, 0);
    uint32_t count = 0;
    // 64 MiB is 1024 writes of 64 KiB, so every piece is whole.
    for (size_t at = 0; at < data.size(); at += 0x10000) {
      (void)s.Write(data.data() + at, 0x10000, &count);
    }
    (void)s.Close();
  }
  state.SetBytesProcessed(state.iterations() * kDeflateSize);
}

std::string Bzip2Compress(const std::string& in) {
  // The output is sized at the input plus one percent plus 600 bytes, libbz2's bound on compressed
  // size; size comes back as the actual length.
  unsigned int size = static_cast<unsigned int>(in.size() + in.size() / 100 + 600);
  std::string out(size, '\0');
  // Block size 9, verbosity 0, and work factor 0, which selects libbz2's default.
  BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(in.data()),
                           static_cast<unsigned int>(in.size()), 9, 0, 0);
  out.resize(size);
  return out;
}

void BM_Libbz2Decompress(benchmark::State& state) {
  std::string compressed = Bzip2Compress(Mixed(kBzip2Size));
  std::string out(4096, '\0');
  for (auto _ : state) {
    bz_stream bz{};
    // Feeds the decoder 4096-byte pieces and decodes into a 4096-byte buffer that is overwritten
    // on each call.
    BZ2_bzDecompressInit(&bz, 0, 0);
    size_t offset = 0;
    int rc = BZ_OK;
    while (rc != BZ_STREAM_END) {
      if (bz.avail_in == 0) {
        size_t n = std::min<size_t>(4096, compressed.size() - offset);
        bz.next_in = compressed.data() + offset;
        bz.avail_in = static_cast<unsigned int>(n);
        offset += n;
      }
      bz.next_out = out.data();
      bz.avail_out = static_cast<unsigned int>(out.size());
      rc = BZ2_bzDecompress(&bz);
    }
    BZ2_bzDecompressEnd(&bz);
  }
  state.SetBytesProcessed(state.iterations() * kBzip2Size);
}

void BM_Bzip2StreamRead(benchmark::State& state) {
  std::string compressed = Bzip2Compress(Mixed(kBzip2Size));
  qel::MemoryStream in;
  uint32_t count = 0;
  (void)in.WriteAt(0, compressed.data(), static_cast<uint32_t>(compressed.size()), &count);
  std::string out(4096, '\0');
  for (auto _ : state) {
    (void)in.Seek(0, QEL_SEEK_BEGIN);
    qel::Bzip2Stream s;
    (void)s.Init(&in, 0, 4096, 9);
    // As with DeflateStream, only a negative Read result ends the loop.
    while (s.Read(out.data(), static_cast<uint32_t>(out.size()), &count) >= 0) {
    }
  }
  state.SetBytesProcessed(state.iterations() * kBzip2Size);
}

}  // namespace

// Timings in milliseconds. Each library peer and its stream class work on the same generated data.
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateStreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateStreamWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libbz2Decompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bzip2StreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
