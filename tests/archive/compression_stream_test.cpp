// DeflateStream and Bzip2Stream: round trips, the cut-short and trailing-data codes, Init
// rules, allocation failures, and interoperability with Python's zlib and the bzip2 tool.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "archive/compression_stream.h"
#include "fs/memory_stream.h"
#include "platform/nt_test_hooks.h"

namespace qel {
namespace {

// Builds the string from Size() bytes starting at Bytes(), so embedded zero bytes in compressed
// data are kept.
std::string Bytes(const MemoryStream& m) {
  return std::string(reinterpret_cast<const char*>(m.Bytes()), m.Size());
}

// Writes the data at offset 0 of the stream; an ASSERT failure here returns only from this helper,
// and the calling test then goes on.
void Put(MemoryStream& m, const std::string& data) {
  uint32_t count = 0;
  ASSERT_EQ(m.WriteAt(0, data.data(), static_cast<uint32_t>(data.size()), &count), QEL_OK);
}

// Mixed text and noise, compressible but not trivially.
std::string Sample(size_t n) {
  // The output is the same on every run because the seed is fixed, which keeps failures
  // reproducible.
  std::string s;
  uint32_t x = 12345;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    // The top four bits range over 0 to 15, so about 10 steps in 16 append the 44-character phrase
    // and the rest append one noise byte taken from bits 16 to 23.
    if ((x >> 28) < 10) {
      s += "the quick brown fox jumps over the lazy dog ";
    } else {
      s.push_back(static_cast<char>(x >> 16));
    }
  }
  // The last phrase can overshoot n, so the result is cut back to exactly n bytes.
  s.resize(n);
  return s;
}

// Each stream type has its own Init signature, and these specialisations give the templates below
// one call shape. Deflate passes 6 before the buffer size and 0 after it; Bzip2 passes the buffer
// size and then 9.
template <class S>
Result InitStream(S& s, IStream* inner, bool compress, uint32_t bufferSize);
template <>
Result InitStream(DeflateStream& s, IStream* inner, bool compress, uint32_t bufferSize) {
  return s.Init(inner, compress, 6, bufferSize, 0);
}
template <>
Result InitStream(Bzip2Stream& s, IStream* inner, bool compress, uint32_t bufferSize) {
  return s.Init(inner, compress, bufferSize, 9);
}

template <class S>
std::string Compress(const std::string& data, uint32_t bufferSize = 0x8000) {
  MemoryStream out;
  S s;
  EXPECT_EQ(InitStream(s, &out, true, bufferSize), QEL_OK);
  // Uneven pieces exercise the buffer-full path.
  size_t at = 0, piece = 1;
  // Piece sizes grow as 1, 4, 13, 40, 121, 364, and so on, so writes both smaller and far larger
  // than the buffer size are made. Every write must accept all n bytes.
  while (at < data.size()) {
    size_t n = std::min(piece, data.size() - at);
    uint32_t count = 0;
    EXPECT_EQ(s.Write(data.data() + at, static_cast<uint32_t>(n), &count), QEL_OK);
    EXPECT_EQ(count, n);
    at += n;
    piece = piece * 3 + 1;
  }
  // Close finishes the compressed stream, so its output is read only after this call.
  EXPECT_EQ(s.Close(), QEL_OK);
  return Bytes(out);
}

// Decompresses with a count pointer in `chunk`-byte reads; returns the final code in *last.
template <class S>
std::string Decompress(const std::string& compressed, Result* last, uint32_t chunk = 1000,
                       uint32_t bufferSize = 4096) {
  MemoryStream in;
  Put(in, compressed);
  S s;
  EXPECT_EQ(InitStream(s, &in, false, bufferSize), QEL_OK);
  std::string out;
  std::string buffer(chunk, '\0');
  // Any non-negative result appends count bytes and reads again. A clean end is reported as
  // QEL_E_END_OF_DATA, a negative code, so both the normal end and errors leave through the branch
  // below with the output gathered so far.
  for (;;) {
    uint32_t count = 0;
    Result r = s.Read(buffer.data(), chunk, &count);
    if (r < 0) {
      *last = r;
      return out;
    }
    out.append(buffer.data(), count);
  }
}

template <class S>
class CompressionStreamTest : public ::testing::Test {};
using StreamTypes = ::testing::Types<DeflateStream, Bzip2Stream>;
// Every TYPED_TEST below runs once with DeflateStream and once with Bzip2Stream.
TYPED_TEST_SUITE(CompressionStreamTest, StreamTypes);

TYPED_TEST(CompressionStreamTest, RoundTrips) {
  // The sizes cover empty input, a single byte, one byte less than the 4096-byte buffer, and many
  // buffer refills.
  for (size_t size : {size_t{0}, size_t{1}, size_t{4095}, size_t{200000}}) {
    std::string data = Sample(size);
    std::string compressed = Compress<TypeParam>(data, 4096);
    EXPECT_FALSE(compressed.empty());  // even empty data has a finished stream
    Result last = QEL_OK;
    // Reads of 777 bytes do not line up with the 4096-byte buffers on either side.
    EXPECT_EQ(Decompress<TypeParam>(compressed, &last, 777), data) << size;
    EXPECT_EQ(last, QEL_E_END_OF_DATA);
  }
}

TYPED_TEST(CompressionStreamTest, CutShortAndTrailingData) {
  std::string data = Sample(50000);
  std::string compressed = Compress<TypeParam>(data);
  Result last = QEL_OK;
  // Half of the compressed bytes must end with QEL_E_TRUNCATED rather than a clean end.
  std::string partial = Decompress<TypeParam>(compressed.substr(0, compressed.size() / 2), &last);
  EXPECT_EQ(last, QEL_E_TRUNCATED);
  EXPECT_EQ(partial, data.substr(0, partial.size()));  // what came is right

  // Extra bytes after a finished stream must still yield all of the data, with QEL_E_TRAILING_DATA
  // as the final code.
  std::string out = Decompress<TypeParam>(compressed + "garbage", &last);
  EXPECT_EQ(out, data);
  EXPECT_EQ(last, QEL_E_TRAILING_DATA);
}

TYPED_TEST(CompressionStreamTest, OutputPendingAtTheEndOfInputIsNotCutShort) {
  // One-byte input buffers and one-byte reads: the last input byte is taken in while a long
  // run still waits to be written out, and the inner stream is then at its end.
  std::string data = "abc" + std::string(5000, 'x');
  std::string compressed = Compress<TypeParam>(data);
  for (uint32_t chunk : {1u, 7u}) {
    Result last = QEL_OK;
    // The last argument sets the decompressor's input buffer size to 1 byte; reads of 1 and 7
    // bytes are both tried.
    EXPECT_EQ(Decompress<TypeParam>(compressed, &last, chunk, 1), data) << chunk;
    EXPECT_EQ(last, QEL_E_END_OF_DATA) << chunk;
  }
}

TYPED_TEST(CompressionStreamTest, ReadWithoutCountFillsTheWholeRequest) {
  std::string data = Sample(10000);
  MemoryStream in;
  Put(in, Compress<TypeParam>(data));
  TypeParam s;
  ASSERT_EQ(InitStream(s, &in, false, 512), QEL_OK);
  std::string buffer(6000, '\0');
  // With no count pointer, this call returns QEL_OK only when all 6000 requested bytes have been
  // produced, although the input buffer holds just 512 bytes.
  ASSERT_EQ(s.Read(buffer.data(), 6000, nullptr), QEL_OK);
  EXPECT_EQ(buffer, data.substr(0, 6000));
  EXPECT_EQ(s.Read(buffer.data(), 6000, nullptr), QEL_E_END_OF_DATA);  // only 4000 remained
}

TYPED_TEST(CompressionStreamTest, InitRulesAndZeroLengthCalls) {
  MemoryStream inner;
  TypeParam s;
  // A buffer size of 0 is refused.
  EXPECT_EQ(InitStream(s, &inner, true, 0), QEL_E_INVALID_ARGUMENT);
  // Giving the stream itself as its own inner stream is refused.
  EXPECT_EQ(InitStream(s, reinterpret_cast<IStream*>(static_cast<ICompressionStream*>(&s)), true,
                       64),
            QEL_E_INVALID_ARGUMENT);
  ASSERT_EQ(InitStream(s, &inner, true, 64), QEL_OK);
  // A second Init on a stream that is already initialised is refused, and the decode at the end
  // shows the first, compressing, setup stays in force.
  EXPECT_EQ(InitStream(s, &inner, false, 64), QEL_E_INVALID_ARGUMENT);  // first one stays
  uint32_t count = 7;
  // Zero-length calls return QEL_OK, even with a null buffer on the read.
  EXPECT_EQ(s.Write("x", 0, &count), QEL_OK);
  EXPECT_EQ(s.Read(nullptr, 0, &count), QEL_OK);
  ASSERT_EQ(s.Write("abc", 3, &count), QEL_OK);  // still compressing
  ASSERT_EQ(s.Close(), QEL_OK);
  EXPECT_EQ(s.Close(), QEL_OK);  // uninitialised now
  Result last = QEL_OK;
  // The inner stream must hold one complete compressed stream that decodes to "abc".
  EXPECT_EQ(Decompress<TypeParam>(Bytes(inner), &last), "abc");
}

TYPED_TEST(CompressionStreamTest, DestroyFinishesAnUnclosedCompressor) {
  MemoryStream out;
  {
    TypeParam s;
    ASSERT_EQ(InitStream(s, &out, true, 64), QEL_OK);
    uint32_t count = 0;
    // No Close is called before the stream goes out of scope.
    ASSERT_EQ(s.Write("finished by the destructor", 26, &count), QEL_OK);
  }
  Result last = QEL_OK;
  EXPECT_EQ(Decompress<TypeParam>(Bytes(out), &last), "finished by the destructor");
  EXPECT_EQ(last, QEL_E_END_OF_DATA);
}

TYPED_TEST(CompressionStreamTest, FailedFinishKeepsStateForCloseButNotForDestroy) {
  uint8_t none[1];
  // The hook counts live heap blocks, which shows whether destruction after a failed Close still
  // frees the stream's allocations.
  int32_t live = QelNtTest_LiveHeapBlocks();
  {
    MemoryStream full;  // a fixed buffer of 0 bytes refuses every write
    full.UseFixedBuffer(none, 0, 0, false);
    TypeParam s;
    ASSERT_EQ(InitStream(s, &full, true, 64), QEL_OK);
    uint32_t count = 0;
    ASSERT_EQ(s.Write("abc", 3, &count), QEL_OK);
    EXPECT_EQ(s.Close(), QEL_E_CAPACITY_EXCEEDED);
    EXPECT_TRUE(s.IsInitialized());  // a caller may retry or destroy
  }
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), live);  // destroy released the context all the same
}

TYPED_TEST(CompressionStreamTest, AllocationFailuresLeaveTheStreamUninitialised) {
  MemoryStream inner;
  // Heap allocation number n is made to fail for n = 1, 2, 3, and so on, until Init succeeds. Each
  // failing round must return QEL_E_OUT_OF_MEMORY, leave the stream uninitialised and free every
  // block it had taken. Success on round 1 would mean the hook never took effect, which EXPECT_GT
  // rules out.
  for (uint32_t n = 1;; ++n) {
    int32_t live = QelNtTest_LiveHeapBlocks();
    TypeParam s;
    QelNtTest_FailHeapAllocationAt(n);
    Result r = InitStream(s, &inner, true, 4096);
    // The hook is cleared right after Init, so the checks and the next round's setup run with
    // allocation working.
    QelNtTest_FailHeapAllocationAt(0);
    if (r == QEL_OK) {
      EXPECT_GT(n, 1u);
      break;
    }
    EXPECT_EQ(r, QEL_E_OUT_OF_MEMORY) << n;
    EXPECT_FALSE(s.IsInitialized());
    EXPECT_EQ(QelNtTest_LiveHeapBlocks(), live) << n;
  }
}

TEST(DeflateStreamTest, EmptyCompressionStillWritesTheFinishingBlock) {
  // The expected result is exactly these two bytes, so any header or trailer around the empty
  // final block would fail.
  EXPECT_EQ(Compress<DeflateStream>(""), std::string("\x03\x00", 2));  // raw: no zlib header
}

// Runs a shell command with `input` on a temporary file; returns what it wrote to stdout.
std::string RunFilter(const std::string& command, const std::string& input) {
  // mkstemp replaces the XXXXXX in this array with a unique name and creates the file. The
  // descriptor is closed because the data is written through an ofstream.
  char inPath[] = "/tmp/qel-interop-XXXXXX";
  int fd = mkstemp(inPath);
  EXPECT_GE(fd, 0);
  close(fd);
  std::ofstream(inPath, std::ios::binary) << input;
  // popen opens only one direction, here the command's stdout, so the input reaches the command
  // through the file instead.
  std::string full = command + " < " + inPath;
  FILE* pipe = popen(full.c_str(), "r");
  std::string out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // A nonzero exit status, for example from a decoder that rejects the data, fails the test.
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::remove(inPath);
  return out;
}

TEST(CompressionInteropTest, DeflateWithPythonZlibBothWays) {
  std::string data = Sample(300000);
  // A wbits value of -15 makes zlib read raw deflate data with no header, and flush returns any
  // output still held back.
  const std::string inflate =
      "python3 -c 'import sys,zlib; d=zlib.decompressobj(-15); "
      "sys.stdout.buffer.write(d.decompress(sys.stdin.buffer.read())+d.flush())'";
  EXPECT_EQ(RunFilter(inflate, Compress<DeflateStream>(data)), data);
  // This compresses at level 9 as raw deflate with no header, matching what DeflateStream reads.
  const std::string deflate =
      "python3 -c 'import sys,zlib; c=zlib.compressobj(9, zlib.DEFLATED, -15); "
      "sys.stdout.buffer.write(c.compress(sys.stdin.buffer.read())+c.flush())'";
  Result last = QEL_OK;
  // Reads of 65536 bytes through a 0x10000-byte input buffer, which is also 65536 bytes.
  EXPECT_EQ(Decompress<DeflateStream>(RunFilter(deflate, data), &last, 65536, 0x10000), data);
  EXPECT_EQ(last, QEL_E_END_OF_DATA);
}

TEST(CompressionInteropTest, Bzip2WithTheBzip2ToolBothWays) {
  std::string data = Sample(300000);
  // bzip2 -dc decompresses its input to stdout and bzip2 -c compresses it, so the data is checked
  // in both directions.
  EXPECT_EQ(RunFilter("bzip2 -dc", Compress<Bzip2Stream>(data)), data);
  Result last = QEL_OK;
  EXPECT_EQ(Decompress<Bzip2Stream>(RunFilter("bzip2 -c", data), &last), data);
  EXPECT_EQ(last, QEL_E_END_OF_DATA);
}

}  // namespace
}  // namespace qel
