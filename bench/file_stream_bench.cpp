// File-stream sequential Read in 64 KiB pieces against pread on the same file, and the peak
// memory of decompressing a 1 GiB deflate stream (which must not grow with the stream).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <string>

#include "archive/compression_stream.h"
#include "fs/file_stream.h"
#include "fs/memory_stream.h"

namespace {

// A 256 MiB file in /tmp, shared by both read benchmarks.
constexpr size_t kFileSize = 256u << 20;
const char* kPath = "/tmp/qel-bench-file";

void MakeFile() {
  // Written once per process: 256 writes of 1 MiB of 'q'. A failed write stops the loop and leaves
  // the file short.
  static bool made = false;
  if (made) return;
  int fd = open(kPath, O_CREAT | O_TRUNC | O_WRONLY, 0644);
  std::string block(1 << 20, 'q');
  for (size_t i = 0; i < kFileSize; i += block.size()) {
    if (write(fd, block.data(), block.size()) < 0) break;
  }
  close(fd);
  made = true;
}

void BM_Pread(benchmark::State& state) {
  MakeFile();
  int fd = open(kPath, O_RDONLY);
  std::string buffer(65536, '\0');
  for (auto _ : state) {
    // pread returns 0 at end of file, which ends the pass. Since each call gives its own offset,
    // no seek is needed between iterations.
    off_t offset = 0;
    ssize_t got;
    while ((got = pread(fd, buffer.data(), buffer.size(), offset)) > 0) offset += got;
  }
  close(fd);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_FileStreamRead(benchmark::State& state) {
  MakeFile();
  std::string linux = kPath;
  // The path is widened byte by byte to UTF-16, which is exact because it is ASCII.
  std::u16string path(linux.begin(), linux.end());
  qel::FileStream s;
  (void)s.OpenFile(path.c_str(), qel::kFileOpenExisting, 1, 1, 0);
  std::string buffer(65536, '\0');
  for (auto _ : state) {
    (void)s.Seek(0, QEL_SEEK_BEGIN);
    // The stream is rewound at the start of each iteration; a zero-byte read or a negative result
    // ends the pass.
    uint32_t count = 0;
    while (s.Read(buffer.data(), 65536, &count) >= 0 && count != 0) {
    }
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

// Decompresses 1 GiB of output from a small deflate stream and reports the growth of the
// peak resident size while doing it.
void BM_DeflateStream1GiBPeakMemory(benchmark::State& state) {
  // 1 GiB of one repeated byte compresses to a small input while giving a very large output.
  const size_t kOut = size_t{1} << 30;
  std::string compressed;
  {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string chunk(1 << 20, 'z'), out(1 << 20, '\0');
    // 1024 chunks of 1 MiB; the last one is passed with Z_FINISH.
    for (size_t done = 0; done < kOut; done += chunk.size()) {
      z.next_in = reinterpret_cast<Bytef*>(chunk.data());
      z.avail_in = static_cast<uInt>(chunk.size());
      int flush = done + chunk.size() >= kOut ? Z_FINISH : Z_NO_FLUSH;
      // deflate is called again for as long as it fills the whole output buffer.
      do {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        compressed.append(out.data(), out.size() - z.avail_out);
      } while (z.avail_out == 0);
    }
    deflateEnd(&z);
  }
  qel::MemoryStream in;
  uint32_t count = 0;
  (void)in.WriteAt(0, compressed.data(), static_cast<uint32_t>(compressed.size()), &count);
  rusage before{}, after{};
  // ru_maxrss is the peak resident size, in KiB on Linux. The difference is how far the peak rose
  // while decompressing, and it is 0 if usage stayed under a peak already reached.
  getrusage(RUSAGE_SELF, &before);
  for (auto _ : state) {
    (void)in.Seek(0, QEL_SEEK_BEGIN);
    qel::DeflateStream s;
    (void)s.Init(&in, false, 4096, 0x10000, 0);
    std::string buffer(65536, '\0');
    size_t total = 0;
    while (s.Read(buffer.data(), 65536, &count) >= 0) total += count;
    benchmark::DoNotOptimize(total);
  }
  getrusage(RUSAGE_SELF, &after);
  state.counters["peak_rss_growth_KiB"] = static_cast<double>(after.ru_maxrss - before.ru_maxrss);
  state.SetBytesProcessed(state.iterations() * kOut);
}

}  // namespace

BENCHMARK(BM_Pread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamRead)->Unit(benchmark::kMillisecond);
// A single iteration: one full 1 GiB pass.
BENCHMARK(BM_DeflateStream1GiBPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
