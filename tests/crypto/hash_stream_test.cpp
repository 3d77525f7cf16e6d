// CrcSinkStream and HashStream, alone and stacked over memory and window streams: CRC-32
// against zlib, and HashStream driving the library's SHA-256 against OpenSSL (SHA-256 is order-
// and length-sensitive everywhere, so it shows every byte arrived once and in order across the
// 16 KiB read blocks).
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "crypto/crc_sink_stream.h"
#include "crypto/hash_stream.h"
#include "crypto/sha256.h"
#include "fs/memory_stream.h"
#include "fs/window_stream.h"
#include "platform/nt_test_hooks.h"
#include "test_receiver.h"

namespace qel::crypto {
namespace {

// The fixed seeds make each test's data repeatable. Only the low byte of each mt19937 output is
// kept.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Starting zlib's running CRC from 0, the value for empty input, gives the plain CRC-32 of the n
// bytes.
uint32_t ZlibCrc(const uint8_t* p, size_t n) {
  return static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(n)));
}

// Writes from offset 0. An ASSERT inside this void helper only returns from the helper, but gtest
// still records the failure.
void FillStream(MemoryStream& m, const std::vector<uint8_t>& data) {
  uint32_t count = 0;
  ASSERT_EQ(m.WriteAt(0, data.data(), static_cast<uint32_t>(data.size()), &count), QEL_OK);
}

// HashStream writes the CRC with its most significant byte first, so the expected values are laid
// out in that order.
std::vector<uint8_t> BigEndian(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// A DigestAlgorithm over the library's SHA-256, only to drive HashStream with a 32-byte digest.
class Sha256TestAlgorithm final : public DigestAlgorithm {
 public:
  Result Initialize() override {
    context_.Initialize();
    return QEL_OK;
  }
  void Reset() override { context_.Initialize(); }
  const char16_t* GetName() const override { return u"SHA256"; }
  uint32_t GetDigestSize() const override { return Sha256Context::kDigestSize; }
  void Destroy() override {}
  // Update's result is dropped because Add returns nothing.
  void Add(const void* data, uint32_t length) override { (void)context_.Update(data, length); }
  // A destination smaller than 32 bytes is refused before Final runs.
  Result GetDigest(uint8_t* destination, uint32_t size) override {
    if (size < GetDigestSize()) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
    return context_.Final(destination);
  }

 private:
  Sha256Context context_;
};

// A stream that answers Read from a script of {bytes delivered, result}, counting the calls.
class ScriptedStream final : public Implements<IStream> {
 public:
  // One scripted Read. count is reported as delivered and result is returned, whatever size was
  // asked for.
  struct Step {
    uint32_t count;
    Result result;
  };
  explicit ScriptedStream(std::vector<Step> steps) : steps_(std::move(steps)) {}
  // Counts every Read call, including calls past the end of the script, so tests can check how
  // often HashStream read.
  int reads = 0;

  void Destroy(const ObjectAllocator*) override {}
  Result Read(void* buffer, uint32_t n, uint32_t* count) override {
    // Once the script runs out, each further Read reports no bytes delivered and end of data.
    const Step step = static_cast<size_t>(reads) < steps_.size() ? steps_[reads] : Step{0, QEL_E_END_OF_DATA};
    ++reads;
    // At most n bytes are filled, but count still reports step.count. This lets a step claim more
    // bytes than the buffer could take.
    for (uint32_t i = 0; i < step.count && i < n; ++i) static_cast<uint8_t*>(buffer)[i] = 'a';
    *count = step.count;
    return step.result;
  }
  Result Write(const void*, uint32_t, uint32_t*) override { return QEL_E_NOT_IMPLEMENTED; }
  Result GetPosition(uint64_t*) override { return QEL_E_NOT_IMPLEMENTED; }
  Result Seek(int64_t, uint32_t) override { return QEL_E_NOT_IMPLEMENTED; }
  Result GetSize(uint64_t*) override { return QEL_E_NOT_IMPLEMENTED; }
  Result SetSize(uint64_t) override { return QEL_E_NOT_IMPLEMENTED; }
  Result ReadAt(uint64_t, void*, uint32_t, uint32_t*) override { return QEL_E_NOT_IMPLEMENTED; }
  Result WriteAt(uint64_t, const void*, uint32_t, uint32_t*) override {
    return QEL_E_NOT_IMPLEMENTED;
  }
  Result MapView(uint64_t, uint32_t, const ObjectReceiver*, uint32_t) override {
    return QEL_E_NOT_IMPLEMENTED;
  }
  void DestructorEntry(uint32_t) override {}
  Result Close() override { return QEL_OK; }
  uint8_t IsOpen() override { return 1; }
  uint8_t IsAsynchronous() override { return 0; }
  uint8_t CanRead() override { return 1; }
  uint8_t CanWrite() override { return 0; }

 private:
  std::vector<Step> steps_;
};

TEST(CrcSinkStream, ChecksumsWhatIsWrittenAndRefusesEverythingElse) {
  const std::vector<uint8_t> data = RandomBytes(70000, 3);
  CrcSinkStream sink;
  EXPECT_EQ(sink.Value(), 0u);
  // Writes of every awkward size, including 0 and a null count.
  size_t done = 0;
  // These sizes add up to 21008 bytes. The write after the loop covers the remaining 48992 bytes
  // with a null count, which the sink must accept.
  for (uint32_t n : {0u, 1u, 15u, 255u, 256u, 4097u, 16384u}) {
    uint32_t count = 0xDEAD;
    ASSERT_EQ(sink.Write(data.data() + done, n, &count), QEL_OK);
    EXPECT_EQ(count, n);
    done += n;
  }
  ASSERT_EQ(sink.Write(data.data() + done, static_cast<uint32_t>(data.size() - done), nullptr),
            QEL_OK);
  EXPECT_EQ(sink.Value(), ZlibCrc(data.data(), data.size()));

  const uint32_t before = sink.Value();
  uint32_t count = 0xDEAD;
  // A null source with a nonzero length is refused. The caller's count and the running CRC are
  // left as they were.
  EXPECT_EQ(sink.Write(nullptr, 4, &count), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(count, 0xDEADu);
  EXPECT_EQ(sink.Value(), before);

  uint8_t b[4];
  uint64_t v = 0;
  // Every operation but Write is refused, and none of them moves the checksum.
  EXPECT_EQ(sink.Read(b, 4, &count), QEL_E_NOT_IMPLEMENTED);
  EXPECT_EQ(sink.ReadAt(0, b, 4, &count), QEL_E_NOT_IMPLEMENTED);
  EXPECT_EQ(sink.WriteAt(0, b, 4, &count), QEL_E_NOT_IMPLEMENTED);
  EXPECT_EQ(sink.GetSize(&v), QEL_E_NOT_IMPLEMENTED);
  EXPECT_EQ(sink.Seek(0, QEL_SEEK_BEGIN), QEL_E_NOT_IMPLEMENTED);
  EXPECT_EQ(sink.CanRead(), 0);
  EXPECT_EQ(sink.CanWrite(), 1);
  EXPECT_EQ(sink.Value(), before);

  // Cast answers interface 33 only, at the object start.
  uint32_t max = 0;
  // Version 1 of the stream interface returns the object and sets max to 1. A higher version or
  // another interface gives null, and the last refusal leaves max at 0.
  EXPECT_EQ(sink.Cast(QEL_IID_STREAM, 1, &max), static_cast<IStream*>(&sink));
  EXPECT_EQ(max, 1u);
  EXPECT_EQ(sink.Cast(QEL_IID_STREAM, 2, &max), nullptr);
  EXPECT_EQ(sink.Cast(QEL_IID_STREAM_SERIALIZATION, 1, &max), nullptr);
  EXPECT_EQ(max, 0u);
}

TEST(CrcSinkStream, FilledFromAWindowOverAMemoryStreamAndDestroyedThroughItsAllocator) {
  const std::vector<uint8_t> data = RandomBytes(50000, 4);
  MemoryStream memory;
  FillStream(memory, data);
  // The window covers offsets 1000 to 41000 of the 50000-byte stream, so exactly 40000 bytes reach
  // the sink.
  WindowStream window(&memory, 1000, 41000);
  testing::TestReceiver receiver;
  void* block = nullptr;
  ASSERT_EQ(AllocateObjectMemory(receiver.Allocator(), sizeof(CrcSinkStream), &block), QEL_OK);
  // The sink lives in a block from the receiver's allocator, so Destroy must give the block back
  // there, as the liveBlocks check confirms.
  auto* sink = new (block) CrcSinkStream();
  ASSERT_EQ(CopyFrom(sink, &window), QEL_OK);
  EXPECT_EQ(sink->Value(), ZlibCrc(data.data() + 1000, 40000));
  sink->Destroy(receiver.Allocator());
  EXPECT_EQ(receiver.liveBlocks, 0);
}

TEST(HashStream, Crc32OfMemoryStreamsMatchesZlib) {
  // Three full read blocks plus 77 bytes, so some cases span several reads and end in a partial
  // one.
  const std::vector<uint8_t> data = RandomBytes(3 * kHashStreamBufferSize + 77, 5);
  Crc32Algorithm* crc = Crc32Algorithm::Create();
  ASSERT_NE(crc, nullptr);
  // Lengths around the read block, and from a position inside the stream (the ZIP writer
  // hashes from the source's current position to its end).
  struct Case {
    uint32_t size;
    uint32_t position;
  } cases[] = {{0, 0}, {3, 0}, {kHashStreamBufferSize, 0}, {kHashStreamBufferSize + 1, 0},
               {static_cast<uint32_t>(data.size()), 0}, {static_cast<uint32_t>(data.size()), 5000},
               {100, 100}};
  // Each case stores only the first size bytes, so the hash covers size - position bytes. The case
  // {100, 100} starts at the end and must give the CRC of nothing, 00 00 00 00.
  for (const Case& c : cases) {
    MemoryStream memory;
    FillStream(memory, std::vector<uint8_t>(data.begin(), data.begin() + c.size));
    ASSERT_EQ(memory.Seek(c.position, QEL_SEEK_BEGIN), QEL_OK);
    crc->Add("stale", 5);  // HashStream starts the algorithm afresh
    // Six sentinel bytes show that only the 4-byte CRC is written and that byte 4 is left alone.
    uint8_t digest[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(HashStream(crc, &memory, digest, 6), QEL_OK) << c.size;
    const std::vector<uint8_t> expected =
        BigEndian(ZlibCrc(data.data() + c.position, c.size - c.position));
    EXPECT_EQ(std::vector<uint8_t>(digest, digest + 4), expected) << c.size << " " << c.position;
    EXPECT_EQ(digest[4], 0xEE);
  }
  // The text abc.
  MemoryStream abc;
  // A check against a known answer that does not depend on zlib.
  FillStream(abc, {'a', 'b', 'c'});
  uint8_t digest[4];
  ASSERT_EQ(HashStream(crc, &abc, digest, 4), QEL_OK);
  EXPECT_EQ(std::vector<uint8_t>(digest, digest + 4), (std::vector<uint8_t>{0x35, 0x24, 0x41, 0xC2}));
  crc->Destroy();
}

TEST(HashStream, Sha256OfAWindowedStreamMatchesOpenSsl) {
  const std::vector<uint8_t> data = RandomBytes(200000, 6);
  Sha256TestAlgorithm sha;
  for (uint32_t end : {7u, 64u, 16384u, 16385u, 100000u, 200000u}) {
    MemoryStream memory;
    FillStream(memory, data);
    // For end 200000 the window reaches offset 200003, but the data holds only 200000 bytes, so
    // just 199997 are hashed, as the min below computes.
    WindowStream window(&memory, 3, end + 3);  // the window may reach past the end of the data
    uint8_t digest[32];
    ASSERT_EQ(HashStream(&sha, &window, digest, 32), QEL_OK) << end;
    const size_t length = std::min<size_t>(end, data.size() - 3);
    uint8_t expected[32];
    SHA256(data.data() + 3, length, expected);
    EXPECT_EQ(std::vector<uint8_t>(digest, digest + 32), std::vector<uint8_t>(expected, expected + 32))
        << end;
  }
}

// Every byte the scripted stream delivers is 'a', so 5 and 8 bytes give crc5 and crc8. Each case
// also names the expected result and the exact number of reads.
TEST(HashStream, ReadOutcomes) {
  Crc32Algorithm* crc = Crc32Algorithm::Create();
  ASSERT_NE(crc, nullptr);
  const uint32_t crc5 = ZlibCrc(reinterpret_cast<const uint8_t*>("aaaaa"), 5);
  const uint32_t crc8 = ZlibCrc(reinterpret_cast<const uint8_t*>("aaaaaaaa"), 8);
  struct Case {
    const char* what;
    std::vector<ScriptedStream::Step> steps;
    Result result;
    uint32_t crc;  // when the result is QEL_OK
    int reads;
  } cases[] = {
      {"end at once", {{0, QEL_E_END_OF_DATA}}, QEL_OK, 0, 1},
      {"short read, then end", {{5, QEL_S_SHORT_READ}, {0, QEL_E_END_OF_DATA}}, QEL_OK, crc5, 2},
      {"a short read does not end the stream",
       {{5, QEL_S_SHORT_READ}, {3, QEL_OK}, {0, QEL_E_END_OF_DATA}}, QEL_OK, crc8, 3},
      {"bytes delivered with the end", {{3, QEL_OK}, {5, QEL_E_END_OF_DATA}}, QEL_OK, crc8, 2},
      {"a successful empty read ends it", {{5, QEL_OK}, {0, QEL_OK}}, QEL_OK, crc5, 2},
      {"other failures come back unchanged", {{5, QEL_OK}, {0, QEL_E_ACCESS_DENIED}},
       QEL_E_ACCESS_DENIED, 0, 2},
      {"a read claiming more than asked", {{kHashStreamBufferSize + 1, QEL_OK}}, QEL_E_MALFORMED,
       0, 1},
  };
  // The bytes in the end-of-data step are still hashed, making 3 + 5 = 8. A zero-byte OK read
  // stops after 5 bytes. A step claiming kHashStreamBufferSize + 1 bytes is refused after one
  // read.
  for (Case& c : cases) {
    ScriptedStream stream(c.steps);
    uint8_t digest[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(HashStream(crc, &stream, digest, 4), c.result) << c.what;
    EXPECT_EQ(stream.reads, c.reads) << c.what;
    if (c.result == QEL_OK) {
      EXPECT_EQ(std::vector<uint8_t>(digest, digest + 4), BigEndian(c.crc)) << c.what;
    } else {
      // On any failure the digest keeps all four sentinel bytes.
      EXPECT_EQ(std::vector<uint8_t>(digest, digest + 4), (std::vector<uint8_t>(4, 0xEE))) << c.what;
    }
  }
  crc->Destroy();
}

TEST(HashStream, SmallDestinationReadsNothingAndTheBufferCanFail) {
  Crc32Algorithm* crc = Crc32Algorithm::Create();
  ASSERT_NE(crc, nullptr);
  ScriptedStream stream({{5, QEL_OK}});
  uint8_t digest[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // A 3-byte destination is too small for the 4-byte CRC, and this is checked before any read. A
  // null destination is refused the same way below.
  EXPECT_EQ(HashStream(crc, &stream, digest, 3), QEL_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(stream.reads, 0);
  EXPECT_EQ(HashStream(crc, &stream, nullptr, 4), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(stream.reads, 0);

  // The live heap count is taken first so the forced failure can be checked for leaks.
  const int32_t live = QelNtTest_LiveHeapBlocks();
  // Makes the first library heap allocation fail. Passing 0 afterwards turns the hook off so later
  // calls allocate normally.
  QelNtTest_FailHeapAllocationAt(1);
  EXPECT_EQ(HashStream(crc, &stream, digest, 4), QEL_E_OUT_OF_MEMORY);
  QelNtTest_FailHeapAllocationAt(0);
  EXPECT_EQ(stream.reads, 0);
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), live);
  EXPECT_EQ(std::vector<uint8_t>(digest, digest + 4), (std::vector<uint8_t>(4, 0xEE)));
  crc->Destroy();
}

}  // namespace
}  // namespace qel::crypto
