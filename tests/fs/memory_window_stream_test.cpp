// Memory, window and buffered-writer streams, alone and stacked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fs/buffered_writer.h"
#include "fs/memory_stream.h"
#include "fs/window_stream.h"

namespace qel {
namespace {

// Reads n bytes at offset. With a count pointer the result is cut to the count, and the 0xDEAD
// sentinel, meaning count was never written, gives an empty string. Without a count pointer the
// result is all n bytes on success and empty otherwise.
std::string Read(IStream* s, uint64_t offset, uint32_t n, Result* result, bool withCount = true) {
  std::string out(n, '\0');
  uint32_t count = 0xDEAD;
  *result = s->ReadAt(offset, out.data(), n, withCount ? &count : nullptr);
  out.resize(withCount ? (count == 0xDEAD ? 0 : count) : (*result == QEL_OK ? n : 0));
  return out;
}

// An ASSERT failure here returns only from this helper, not from the calling test.
void Fill(MemoryStream& m, const std::string& text) {
  uint32_t count = 0;
  ASSERT_EQ(m.WriteAt(0, text.data(), static_cast<uint32_t>(text.size()), &count), QEL_OK);
}

// Any offset at or past the 10-byte size gives end of data, 2^32 included. An offset of all ones
// is treated as negative and refused as invalid.
TEST(MemoryStreamTest, ReadsAtAndPastTheEnd) {
  MemoryStream m;
  Fill(m, "0123456789");
  struct Case {
    uint64_t offset;
    uint32_t n;
    bool withCount;
    Result result;
    std::string data;
  } cases[] = {
      {0, 4, true, QEL_OK, "0123"},
      {8, 4, true, QEL_S_SHORT_READ, "89"},
      {8, 4, false, QEL_E_END_OF_DATA, ""},  // a short read without a count is a failure
      {10, 1, true, QEL_E_END_OF_DATA, ""},  // exactly at the size
      {11, 1, true, QEL_E_END_OF_DATA, ""},
      {uint64_t{1} << 32, 1, true, QEL_E_END_OF_DATA, ""},
      {~uint64_t{0}, 1, true, QEL_E_INVALID_ARGUMENT, ""},  // negative offset
  };
  for (const Case& c : cases) {
    Result r;
    std::string got = Read(&m, c.offset, c.n, &r, c.withCount);
    EXPECT_EQ(r, c.result) << "offset " << c.offset;
    EXPECT_EQ(got, c.data) << "offset " << c.offset;
  }
}

// A write at 10 into an empty stream grows it to 14 bytes with zeros before "abcd". A 4-byte write
// at 0xFFFFFFFE would end past 32 bits, and a size of 2^32 is too large, so memory streams stay
// below 4 GiB.
TEST(MemoryStreamTest, WriteBeyondTheEndZeroFillsTheGap) {
  MemoryStream m;
  uint32_t count = 0;
  ASSERT_EQ(m.WriteAt(10, "abcd", 4, &count), QEL_OK);
  EXPECT_EQ(count, 4u);
  ASSERT_EQ(m.Size(), 14u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Bytes()), 14),
            std::string(10, '\0') + "abcd");
  EXPECT_EQ(m.WriteAt(0xFFFFFFFEu, "abcd", 4, &count), QEL_E_END_OF_DATA);
  EXPECT_EQ(m.SetSize(uint64_t{1} << 32), QEL_E_SIZE_TOO_LARGE);
}

// Writing 11 bytes moves the position to 11. Seeking 5 back from the end and reading 8 returns the
// 5 bytes of "world" as a short read.
TEST(MemoryStreamTest, SequentialSlotsAndSeek) {
  MemoryStream m;
  uint32_t count = 0;
  ASSERT_EQ(m.Write("hello world", 11, &count), QEL_OK);
  uint64_t position = 0;
  ASSERT_EQ(m.GetPosition(&position), QEL_OK);
  EXPECT_EQ(position, 11u);
  EXPECT_EQ(m.Seek(-5, QEL_SEEK_END), QEL_OK);
  char buffer[8] = {};
  EXPECT_EQ(m.Read(buffer, 8, &count), QEL_S_SHORT_READ);
  EXPECT_EQ(std::string(buffer, count), "world");
  // Without a count pointer a short read is a failure and the position stays.
  ASSERT_EQ(m.Seek(-3, QEL_SEEK_END), QEL_OK);
  EXPECT_EQ(m.Read(buffer, 8, nullptr), QEL_E_END_OF_DATA);
  ASSERT_EQ(m.GetPosition(&position), QEL_OK);
  EXPECT_EQ(position, 8u);
  ASSERT_EQ(m.Read(buffer, 3, nullptr), QEL_OK);
  ASSERT_EQ(m.GetPosition(&position), QEL_OK);
  EXPECT_EQ(position, 11u);
  // Seeking to -1 from the start fails, and the position does not move.
  EXPECT_EQ(m.Seek(-1, QEL_SEEK_BEGIN), QEL_E_SEEK_BEFORE_START);
  ASSERT_EQ(m.GetPosition(&position), QEL_OK);
  EXPECT_EQ(position, 11u);  // kept
  // Origin 3 is not one of the seek origins and is refused.
  EXPECT_EQ(m.Seek(0, 3), QEL_E_INVALID_ARGUMENT);
  ASSERT_EQ(m.SetSize(4), QEL_OK);
  ASSERT_EQ(m.GetPosition(&position), QEL_OK);
  EXPECT_EQ(position, 4u);  // pulled back to the new size
}

// A fixed buffer with capacity 8 and 3 valid bytes: 5 bytes written at 3 fill it exactly, and one
// more byte exceeds capacity. Passing true as the last argument makes the buffer read-only.
TEST(MemoryStreamTest, FixedBufferAndReadOnly) {
  uint8_t storage[8] = {'a', 'b', 'c'};
  MemoryStream m;
  m.UseFixedBuffer(storage, sizeof storage, 3, false);
  uint32_t count = 0;
  EXPECT_EQ(m.WriteAt(3, "defgh", 5, &count), QEL_OK);
  EXPECT_EQ(m.WriteAt(8, "i", 1, &count), QEL_E_CAPACITY_EXCEEDED);
  EXPECT_EQ(std::memcmp(storage, "abcdefgh", 8), 0);
  m.UseFixedBuffer(storage, sizeof storage, 8, true);
  EXPECT_EQ(m.WriteAt(0, "x", 1, &count), QEL_E_ACCESS_DENIED);
  EXPECT_EQ(m.CanWrite(), 0);
}

// Receiver callback: stores the delivered view through its context pointer and accepts it.
Result Keep(void* object, void* context) {
  *static_cast<IMappedView**>(context) = static_cast<IMappedView*>(object);
  return QEL_OK;
}
const ReceiverTable kKeep = {1, Keep};

// A memory view spans the whole 10-byte buffer (viewSize 10), while usableLength is the 3 bytes
// requested at offset 4.
TEST(MemoryStreamTest, MapView) {
  MemoryStream m;
  Fill(m, "0123456789");
  IMappedView* view = nullptr;
  ObjectReceiver receiver{&kKeep, &view, 1, {nullptr, nullptr}};
  ASSERT_EQ(m.MapView(4, 3, &receiver, 1), QEL_OK);
  EXPECT_EQ(view->usableLength, 3u);
  EXPECT_EQ(view->viewSize, 10u);
  EXPECT_EQ(view->reachesEnd, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(view->RequestedData()), 3), "456");
  EXPECT_EQ(view->Destroy(), QEL_OK);
  EXPECT_EQ(m.MapView(10, 0, &receiver, 1), QEL_E_END_OF_DATA);
  receiver.version = 2;
  EXPECT_EQ(m.MapView(0, 0, &receiver, 1), QEL_E_INVALID_ARGUMENT);
}

// The saved form is 2 tag bytes, an 8-byte length and the 7 payload bytes, 17 in all, and its
// first byte is kind 7. Load expects the tag already consumed, hence the seek to 2. A length whose
// high 32 bits are set is refused as not fitting 32 bits.
TEST(MemoryStreamTest, SaveAndLoadRoundTrip) {
  MemoryStream original, saved, restored;
  Fill(original, "payload");
  ASSERT_EQ(original.Save(&saved, nullptr), QEL_OK);
  ASSERT_EQ(saved.Size(), 2u + 8u + 7u);
  EXPECT_EQ(saved.Bytes()[0], 7);  // kind tag
  EXPECT_EQ(restored.CanSave(7), 0);
  ASSERT_EQ(saved.Seek(2, QEL_SEEK_BEGIN), QEL_OK);  // the dispatcher consumes the tag
  ASSERT_EQ(restored.Load(&saved, nullptr), QEL_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(restored.Bytes()), restored.Size()),
            "payload");
  EXPECT_EQ(restored.CanSave(7), 1);
  EXPECT_EQ(restored.CanSave(6), 0);

  MemoryStream huge;
  uint8_t bad[8] = {0, 0, 0, 0, 1, 0, 0, 0};  // high half not 0
  uint32_t count = 0;
  ASSERT_EQ(huge.WriteAt(0, bad, 8, &count), QEL_OK);
  EXPECT_EQ(restored.Load(&huge, nullptr), QEL_E_DOES_NOT_FIT_32);
}

// The window constructor takes a start and an end: 10 to 5 is empty, and 10 to 100 is clipped to
// the 50-byte stream, giving 40. Reading 8 at 36 gets 4 bytes and a short read; at 40 it gets end
// of data; a zero-length read succeeds.
TEST(WindowStreamTest, SizesAndCutReads) {
  MemoryStream m;
  Fill(m, std::string(50, 'x'));
  uint64_t size = 99;
  WindowStream empty(&m, 10, 5);
  ASSERT_EQ(empty.GetSize(&size), QEL_OK);
  EXPECT_EQ(size, 0u);
  WindowStream window(&m, 10, 100);
  ASSERT_EQ(window.GetSize(&size), QEL_OK);
  EXPECT_EQ(size, 40u);

  Result r;
  EXPECT_EQ(Read(&window, 36, 8, &r).size(), 4u);
  EXPECT_EQ(r, QEL_S_SHORT_READ);
  Read(&window, 36, 8, &r, false);
  EXPECT_EQ(r, QEL_E_END_OF_DATA);
  Read(&window, 40, 1, &r);
  EXPECT_EQ(r, QEL_E_END_OF_DATA);
  Read(&window, 0, 0, &r);
  EXPECT_EQ(r, QEL_OK);
  EXPECT_EQ(window.SetSize(1), QEL_E_NOT_IMPLEMENTED);
}

// Window 2 to 6 holds 4 bytes. A 4-byte write at window offset 2 keeps only 2 of them, at stream
// offsets 4 and 5, and the stream stays 10 bytes long.
TEST(WindowStreamTest, WritesNeverGrowTheWindow) {
  MemoryStream m;
  Fill(m, "abcdefghij");
  WindowStream window(&m, 2, 6);
  uint32_t count = 0;
  EXPECT_EQ(window.WriteAt(2, "XYZW", 4, &count), QEL_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Bytes()), m.Size()), "abcdXYghij");
}

// Offsets are relative to the window: offset 1 of window 3 to 8 is stream offset 4. Length 0 maps
// to the window's end, giving 4 usable bytes; offset 5 is the window's end, so mapping there
// fails.
TEST(WindowStreamTest, MapViewIsRelativeToTheWindow) {
  MemoryStream m;
  Fill(m, "0123456789");
  WindowStream window(&m, 3, 8);
  IMappedView* view = nullptr;
  ObjectReceiver receiver{&kKeep, &view, 1, {nullptr, nullptr}};
  ASSERT_EQ(window.MapView(1, 0, &receiver, 1), QEL_OK);
  EXPECT_EQ(view->usableLength, 4u);
  EXPECT_EQ(view->reachesEnd, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(view->RequestedData()), 4), "4567");
  EXPECT_EQ(view->Destroy(), QEL_OK);
  EXPECT_EQ(window.MapView(5, 1, &receiver, 1), QEL_E_END_OF_DATA);
}

// The saved window is a 2-byte tag, the memory stream's own saved form (2 + 8 + 10 bytes) and five
// 8-byte values, 62 bytes in all. Over a buffered writer, which cannot be saved, the window
// refuses with cannot save.
TEST(WindowStreamTest, SaveNeedsASavableUnderlyingStream) {
  MemoryStream m, target;
  Fill(m, "0123456789");
  WindowStream window(&m, 1, 4);
  ASSERT_EQ(window.Save(&target, nullptr), QEL_OK);
  EXPECT_EQ(target.Size(), 2u + (2u + 8u + 10u) + 5u * 8u);
  BufferedWriter writer;
  ASSERT_EQ(writer.Init(&m, 4), QEL_OK);
  WindowStream overWriter(&writer, 0, 1);
  EXPECT_EQ(overWriter.Save(&target, nullptr), QEL_E_CANNOT_SAVE);
}

// Records every write that reaches it.
class RecordingStream final : public StreamBase<> {
 public:
  // Each WriteAt that reaches this sink becomes one entry, so tests can see how the writer grouped
  // its writes.
  std::vector<std::string> writes;
  void Destroy(const ObjectAllocator*) override {}
  Result GetSize(uint64_t* size) override {
    *size = 0;
    return QEL_OK;
  }
  Result SetSize(uint64_t) override { return QEL_OK; }
  // Reads always report end of data, since this sink only records writes.
  Result ReadAt(uint64_t, void*, uint32_t, uint32_t*) override { return QEL_E_END_OF_DATA; }
  Result WriteAt(uint64_t, const void* b, uint32_t n, uint32_t* count) override {
    writes.emplace_back(static_cast<const char*>(b), n);
    *count = n;
    return QEL_OK;
  }
  Result MapView(uint64_t, uint32_t, const ObjectReceiver*, uint32_t) override {
    return QEL_E_NOT_SUPPORTED;
  }
  void DestructorEntry(uint32_t) override {}
  uint8_t CanWrite() override { return 1; }
};

// Capacity 8: "aaaaa" is held, and "bbbbb" does not fit beside it, so "aaaaa" is written first and
// "bbbbb" is held. A 10-byte write above capacity writes out "bbbbb" and then goes straight
// through. "dd" stays held until the writer is destroyed. Before Init, a write has no stream to
// reach.
TEST(BufferedWriterTest, FlushesWhenRoomRunsOut) {
  RecordingStream sink;
  {
    BufferedWriter writer;
    uint32_t count = 0;
    EXPECT_EQ(writer.Write("x", 1, &count), QEL_E_NO_UNDERLYING_OBJECT);
    ASSERT_EQ(writer.Init(&sink, 8), QEL_OK);
    ASSERT_EQ(writer.Write("aaaaa", 5, &count), QEL_OK);
    EXPECT_TRUE(sink.writes.empty());
    ASSERT_EQ(writer.Write("bbbbb", 5, &count), QEL_OK);
    EXPECT_EQ(sink.writes, std::vector<std::string>{"aaaaa"});
    ASSERT_EQ(writer.Write("cccccccccc", 10, &count), QEL_OK);  // above capacity: direct
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"aaaaa", "bbbbb", "cccccccccc"}));
    ASSERT_EQ(writer.Write("dd", 2, &count), QEL_OK);
    char buffer[1];
    EXPECT_EQ(writer.Read(buffer, 1, &count), QEL_E_NOT_SUPPORTED);
  }  // destruction writes the rest
  EXPECT_EQ(sink.writes.back(), "dd");
}

// CopyFrom copies all 10000 bytes, filled with i * 7 so that a misplaced byte shows. MapAtLeast
// for 20 bytes at 9990 can map only the last 10 and reports a short read; at 0 it gets all 20.
TEST(StreamHelpersTest, CopyFromAndMapAtLeast) {
  MemoryStream source, destination;
  std::string text(10000, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7);
  Fill(source, text);
  ASSERT_EQ(CopyFrom(&destination, &source), QEL_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(destination.Bytes()), destination.Size()),
            text);

  IMappedView* view = nullptr;
  EXPECT_EQ(MapAtLeast(&source, 9990, 20, &view, true), QEL_S_SHORT_READ);
  EXPECT_EQ(view->usableLength, 10u);
  EXPECT_EQ(view->Destroy(), QEL_OK);
  EXPECT_EQ(MapAtLeast(&source, 0, 20, &view, true), QEL_OK);
  EXPECT_EQ(view->Destroy(), QEL_OK);
}

}  // namespace
}  // namespace qel
