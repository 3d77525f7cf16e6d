// File streams on real files through the NT stand-in: the exact open arguments (from the call
// trace), reads at and past the end, the size cache, mapped views, positions above 32 bits and
// I/O failures.
#include "fs/file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/nt_file.h"
#include "platform/nt_section.h"
#include "platform/nt_status.h"
#include "platform/nt_test_hooks.h"
#include "platform/sysx.h"

namespace qel {
namespace {

// Gives each test a fresh temporary directory. TearDown clears the injected NT faults and the call
// trace, which are shared by all tests, before it deletes the directory.
class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so afterwards pattern holds the name of the created
    // directory.
    char pattern[] = "/tmp/qel-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    QelNtTest_ClearFaults();
    QelNtTest_StopTrace();
    std::string command = "rm -rf " + dir_;
    ASSERT_EQ(system(command.c_str()), 0);
  }
  // A Linux path is a rooted DOS path on drive C:.
  std::u16string Path(const std::string& name) {
    std::string linux = dir_ + "/" + name;
    // Widening byte by byte is faithful only for ASCII names, which is all these tests use.
    return std::u16string(linux.begin(), linux.end());
  }
  void Make(const std::string& name, const std::string& content) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
  }
  std::string Content(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Collects, in trace order, the recorded calls whose name matches call. Records that cannot be
  // fetched are skipped.
  std::vector<QelNtTraceRecord> Trace(const char* call) {
    std::vector<QelNtTraceRecord> out;
    for (uint32_t i = 0; i < QelNtTest_TraceCount(); ++i) {
      QelNtTraceRecord r;
      if (QelNtTest_GetTraceRecord(i, &r) && std::strcmp(r.call, call) == 0) out.push_back(r);
    }
    return out;
  }
  std::string dir_;
};

// Each row pairs the stream's open kind, access, share and options with the ZwCreateFile arguments
// expected in the trace. For example, share 15 reaches the platform as 7, and option 1 adds
// 0x10000 to the access and 0x1000 to the options.
TEST_F(FileStreamTest, OpenPassesTheExactNtArguments) {
  Make("f", "data");
  struct Case {
    uint32_t kind, access, share, options;
    uint32_t ntAccess, ntShare, ntDisposition, ntOptions;
  } cases[] = {
      {kFileAppend, 3, 0, 0, 0x80000000u | 0x120114u | 0x100000u, 0, FILE_OPEN_IF, 0x20},
      {kFileOpenExisting, 1, 7, 0, 0x80000000u | 0x100000u, 7, FILE_OPEN, 0x20},
      {kFileOpenExisting, 1, 15, 1, 0x80000000u | 0x100000u | 0x10000u, 7, FILE_OPEN, 0x1020},
      {kFileOpenOrCreate, 2, 1, 2, 0x40000000u | 0x100000u, 1, FILE_OPEN_IF, 0},
      {kFileCreateOrTruncate, 3, 0, 4 | 8, 0xC0100000u, 0, FILE_OVERWRITE_IF, 0x20 | 0x800 | 0x4},
      {kFileTruncateExisting, 2, 0, 0, 0x40100000u, 0, FILE_OVERWRITE, 0x20},
  };
  for (const Case& c : cases) {
    FileStream s;
    QelNtTest_StartTrace();
    // The trace is started and stopped around this one OpenFile, so exactly one ZwCreateFile
    // record is expected for each row.
    ASSERT_EQ(s.OpenFile(Path("f").c_str(), c.kind, c.access, c.share, c.options), QEL_OK);
    QelNtTest_StopTrace();
    auto creates = Trace("ZwCreateFile");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].access, c.ntAccess) << c.kind;
    EXPECT_EQ(creates[0].share, c.ntShare) << c.kind;
    EXPECT_EQ(creates[0].disposition, c.ntDisposition) << c.kind;
    EXPECT_EQ(creates[0].options, c.ntOptions) << c.kind;
  }
  // Kind 6 is not an accepted open kind. After this and the two failed opens below, the stream
  // must still be closed.
  FileStream s;
  EXPECT_EQ(s.OpenFile(Path("f").c_str(), 6, 1, 0, 0), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(s.OpenFile(Path("missing").c_str(), kFileOpenExisting, 1, 0, 0), QEL_E_FILE_NOT_FOUND);
  EXPECT_EQ(s.OpenFile(Path("f").c_str(), kFileCreateNew, 3, 0, 0), QEL_E_ALREADY_EXISTS);
  EXPECT_EQ(s.IsOpen(), 0);
}

TEST_F(FileStreamTest, ReadsAtAndPastTheEnd) {
  Make("f", "0123456789");
  FileStream s;
  ASSERT_EQ(s.OpenFile(Path("f").c_str(), kFileOpenExisting, 1, 1, 0), QEL_OK);
  char buffer[16];
  // count starts at 99, so the checks show that ReadAt overwrites it.
  uint32_t count = 99;
  EXPECT_EQ(s.ReadAt(4, buffer, 4, &count), QEL_OK);
  EXPECT_EQ(std::string(buffer, count), "4567");
  // Reading 4 bytes at 8 from a 10-byte file delivers the 2 bytes left with a short-read status.
  // Without a count pointer the same read fails with end of data.
  EXPECT_EQ(s.ReadAt(8, buffer, 4, &count), QEL_S_SHORT_READ);
  EXPECT_EQ(std::string(buffer, count), "89");
  EXPECT_EQ(s.ReadAt(8, buffer, 4, nullptr), QEL_E_END_OF_DATA);
  // At exactly the size nothing is read, and count is set to 0.
  EXPECT_EQ(s.ReadAt(10, buffer, 4, &count), QEL_E_END_OF_DATA);
  EXPECT_EQ(count, 0u);
  QelNtTest_StartTrace();
  // An offset of all ones is refused before any platform call; the trace stays empty.
  EXPECT_EQ(s.ReadAt(~uint64_t{0}, buffer, 4, &count), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(QelNtTest_TraceCount(), 0u);  // refused without asking the platform

  // The sequential slots move the position.
  ASSERT_EQ(s.Seek(-3, QEL_SEEK_END), QEL_OK);
  EXPECT_EQ(s.Read(buffer, 16, &count), QEL_S_SHORT_READ);
  EXPECT_EQ(std::string(buffer, count), "789");
  // A seek before the start fails and leaves the position where the read ended, at 10.
  EXPECT_EQ(s.Seek(-1, QEL_SEEK_BEGIN), QEL_E_SEEK_BEFORE_START);
  uint64_t position = 0;
  ASSERT_EQ(s.GetPosition(&position), QEL_OK);
  EXPECT_EQ(position, 10u);
  // Access 1 opens the file for reading only, so writes are refused with access denied.
  EXPECT_EQ(s.CanRead(), 1);
  EXPECT_EQ(s.CanWrite(), 0);
  EXPECT_EQ(s.WriteAt(0, "x", 1, &count), QEL_E_ACCESS_DENIED);
}

// The size may be cached only when the stream cannot write and the share value is 1. With share 3
// each GetSize asks the platform again, so two calls cost one query when cached and two otherwise.
TEST_F(FileStreamTest, SizeCacheOnlyWhenNobodyCanWrite) {
  Make("f", "abc");
  for (uint32_t share : {1u, 3u}) {
    FileStream s;
    ASSERT_EQ(s.OpenFile(Path("f").c_str(), kFileOpenExisting, 1, share, 0), QEL_OK);
    EXPECT_EQ(s.SizeCacheAllowed(), share == 1);
    QelNtTest_StartTrace();
    uint64_t size = 0;
    ASSERT_EQ(s.GetSize(&size), QEL_OK);
    ASSERT_EQ(s.GetSize(&size), QEL_OK);
    QelNtTest_StopTrace();
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(Trace("ZwQueryInformationFile").size(), share == 1 ? 1u : 2u);
  }
  // A stream opened with write access (3) never caches its size, even when its share value is 0.
  FileStream writer;
  ASSERT_EQ(writer.OpenFile(Path("f").c_str(), kFileOpenExisting, 3, 0, 0), QEL_OK);
  EXPECT_FALSE(writer.SizeCacheAllowed());
}

// A 5 GiB size and a write at 4.5 GiB + 7 check that offsets and sizes keep their high 32 bits
// through the platform calls, the seek and the sequential position.
TEST_F(FileStreamTest, WritesAndSizesAbove4GiB) {
  FileStream s;
  ASSERT_EQ(s.OpenFile(Path("big").c_str(), kFileCreateNew, 3, 0, 0), QEL_OK);
  const uint64_t fiveGiB = uint64_t{5} << 30;
  ASSERT_EQ(s.SetSize(fiveGiB), QEL_OK);  // sparse on Linux
  uint32_t count = 0;
  const uint64_t far = (uint64_t{9} << 29) + 7;  // 4.5 GiB + 7
  ASSERT_EQ(s.WriteAt(far, "far away", 8, &count), QEL_OK);
  char buffer[8];
  ASSERT_EQ(s.ReadAt(far, buffer, 8, &count), QEL_OK);
  EXPECT_EQ(std::string(buffer, 8), "far away");
  uint64_t size = 0;
  ASSERT_EQ(s.GetSize(&size), QEL_OK);
  EXPECT_EQ(size, fiveGiB);
  ASSERT_EQ(s.Seek(static_cast<int64_t>(far), QEL_SEEK_BEGIN), QEL_OK);
  ASSERT_EQ(s.Read(buffer, 3, &count), QEL_OK);
  uint64_t position = 0;
  ASSERT_EQ(s.GetPosition(&position), QEL_OK);
  EXPECT_EQ(position, far + 3);
}

// Platform statuses are translated: injected disk-full becomes the Win32-style code built from 3
// and 112, with count zeroed, and buffer overflow becomes buffer too small.
TEST_F(FileStreamTest, IoFailuresAreMapped) {
  FileStream s;
  ASSERT_EQ(s.OpenFile(Path("f").c_str(), kFileCreateNew, 3, 0, 0), QEL_OK);
  uint32_t count = 7;
  QelNtTest_FailIoAt(1, STATUS_DISK_FULL);
  EXPECT_EQ(s.WriteAt(0, "abc", 3, &count), QelCreateErrorCodeFromWin32(3, 112));
  EXPECT_EQ(count, 0u);
  QelNtTest_FailIoAt(1, STATUS_BUFFER_OVERFLOW);
  char buffer[4];
  EXPECT_EQ(s.ReadAt(0, buffer, 4, &count), QEL_E_BUFFER_TOO_SMALL);
}

// Before an open, GetHandle has no handle to give. Afterwards it returns FileHandle sign-extended
// through intptr_t and int64_t. Cast with the native-handle id and version 1 must return the same
// object as the static_cast.
TEST_F(FileStreamTest, NativeHandleFacet) {
  FileStream s;
  uint64_t handle = 0;
  EXPECT_EQ(s.GetHandle(&handle), QEL_E_NO_VALID_HANDLE);
  Make("f", "x");
  ASSERT_EQ(s.OpenFile(Path("f").c_str(), kFileOpenExisting, 1, 0, 0), QEL_OK);
  ASSERT_EQ(s.GetHandle(&handle), QEL_OK);
  EXPECT_EQ(handle, static_cast<uint64_t>(static_cast<int64_t>(reinterpret_cast<intptr_t>(s.FileHandle()))));
  EXPECT_EQ(s.Slot2(), QEL_E_NOT_SUPPORTED);
  auto* facet = static_cast<INativeHandle*>(
      static_cast<IStream*>(&s)->Cast(QEL_IID_NATIVE_HANDLE, 1, nullptr));
  EXPECT_EQ(facet, static_cast<INativeHandle*>(&s));
  ASSERT_EQ(s.Close(), QEL_OK);
  EXPECT_EQ(s.IsOpen(), 0);
}

// Receiver callback: stores the delivered object through the IMappedView* its context points at,
// and accepts it.
Result Keep(void* object, void* context) {
  *static_cast<IMappedView**>(context) = static_cast<IMappedView*>(object);
  return QEL_OK;
}
const ReceiverTable kKeep = {1, Keep};

// Length 0 maps the whole 10-byte file, so the view covers all of it and reaches the end. Mapping
// at offset 10, the size, fails with end of data. Receiver version 2 is refused as an invalid
// argument.
TEST_F(FileStreamTest, MapViewOfATenByteFile) {
  Make("f", "0123456789");
  FileStream s;
  ASSERT_EQ(s.OpenFile(Path("f").c_str(), kFileOpenExisting, 1, 1, 0), QEL_OK);
  IMappedView* view = nullptr;
  ObjectReceiver receiver{&kKeep, &view, 1, {nullptr, nullptr}};
  ASSERT_EQ(s.MapView(0, 0, &receiver, 1), QEL_OK);
  EXPECT_EQ(view->viewSize, 10u);
  EXPECT_EQ(view->reachesEnd, 1);
  EXPECT_EQ(view->usableLength, 10u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(view->RequestedData()), 10), "0123456789");
  EXPECT_EQ(view->Destroy(), QEL_OK);
  EXPECT_EQ(s.MapView(10, 0, &receiver, 1), QEL_E_END_OF_DATA);
  receiver.version = 2;
  EXPECT_EQ(s.MapView(0, 0, &receiver, 1), QEL_E_INVALID_ARGUMENT);
}

// Numbers for the first view: 70000 rounds down to 65536, leaving 4464 bytes before the request;
// 4464 + 10 = 4474 rounds up to two 4096-byte pages. The second call, with last argument 0, gets a
// writable view, and the trace shows a second section created with PAGE_READWRITE after the
// PAGE_READONLY one.
TEST_F(FileStreamTest, WritableViewReplacesAReadOnlySectionAndReachesTheFile) {
  Make("f", std::string(100000, 'a'));
  FileStream s;
  ASSERT_EQ(s.OpenFile(Path("f").c_str(), kFileOpenExisting, 3, 0, 0), QEL_OK);
  IMappedView* readView = nullptr;
  IMappedView* writeView = nullptr;
  ObjectReceiver r1{&kKeep, &readView, 1, {nullptr, nullptr}};
  ObjectReceiver r2{&kKeep, &writeView, 1, {nullptr, nullptr}};
  QelNtTest_StartTrace();
  ASSERT_EQ(s.MapView(70000, 10, &r1, 1), QEL_OK);
  EXPECT_EQ(readView->viewStart, 65536u);  // rounded down to the allocation granularity
  EXPECT_EQ(readView->usableLength, 10u);
  EXPECT_EQ(readView->viewSize, 8192u);  // 10 + 4464, rounded up to pages
  ASSERT_EQ(s.MapView(70000, 5, &r2, 0), QEL_OK);
  QelNtTest_StopTrace();
  auto sections = Trace("ZwCreateSection");
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].options, PAGE_READONLY);
  EXPECT_EQ(sections[1].options, PAGE_READWRITE);
  std::memcpy(writeView->RequestedData(), "WRITE", 5);
  EXPECT_EQ(writeView->Destroy(), QEL_OK);
  EXPECT_EQ(readView->Destroy(), QEL_OK);
  // The file is read only after both views are destroyed, and the bytes written through the
  // writable view are there.
  EXPECT_EQ(Content("f").substr(70000, 5), "WRITE");
}

// Receiver callback that refuses every delivered view.
Result Refuse(void*, void*) { return QEL_E_ACCESS_DENIED; }
const ReceiverTable kRefuse = {1, Refuse};

// When delivery is refused, MapView returns the receiver's error and unmaps the view but keeps its
// section. The next view, at offset 100, reuses that section, so only one ZwCreateSection is
// traced.
TEST_F(FileStreamTest, FailedDeliveryLeavesTheNewSectionForTheNextView) {
  Make("f", std::string(5000, 'b'));
  FileStream s;
  ASSERT_EQ(s.OpenFile(Path("f").c_str(), kFileOpenExisting, 1, 1, 0), QEL_OK);
  ObjectReceiver refusing{&kRefuse, nullptr, 1, {nullptr, nullptr}};
  IMappedView* view = nullptr;
  ObjectReceiver receiver{&kKeep, &view, 1, {nullptr, nullptr}};
  QelNtTest_StartTrace();
  EXPECT_EQ(s.MapView(0, 100, &refusing, 1), QEL_E_ACCESS_DENIED);
  EXPECT_EQ(Trace("ZwUnmapViewOfSection").size(), 1u);  // the refused view is gone
  EXPECT_EQ(Trace("ZwClose").size(), 0u);              // its section is not
  ASSERT_EQ(s.MapView(100, 100, &receiver, 1), QEL_OK);
  QelNtTest_StopTrace();
  EXPECT_EQ(Trace("ZwCreateSection").size(), 1u);
  EXPECT_EQ(view->Destroy(), QEL_OK);
}

// Numbers: offset 0x10010 rounds down to 0x10000. The 200 MiB request is capped at a 128 MiB
// (0x8000000) view, 0x10 bytes of which lie before the request, and the view stops short of the
// 300 MiB end.
TEST_F(FileStreamTest, ViewsAreCappedAt128MiBAndSectionsReused) {
  FileStream s;
  ASSERT_EQ(s.OpenFile(Path("big").c_str(), kFileCreateNew, 3, 0, 0), QEL_OK);
  ASSERT_EQ(s.SetSize(uint64_t{300} << 20), QEL_OK);  // sparse
  IMappedView* view = nullptr;
  ObjectReceiver receiver{&kKeep, &view, 1, {nullptr, nullptr}};
  QelNtTest_StartTrace();
  ASSERT_EQ(s.MapView(0x10010, 200u << 20, &receiver, 1), QEL_OK);
  EXPECT_EQ(view->viewStart, 0x10000u);
  EXPECT_EQ(view->viewSize, 0x8000000u);
  EXPECT_EQ(view->usableLength, 0x8000000u - 0x10u);
  EXPECT_EQ(view->reachesEnd, 0);
  EXPECT_EQ(view->Destroy(), QEL_OK);
  // A second view inside the first section's range reuses it.
  IMappedView* again = nullptr;
  ObjectReceiver r2{&kKeep, &again, 1, {nullptr, nullptr}};
  IMappedView* keep = nullptr;
  ObjectReceiver r3{&kKeep, &keep, 1, {nullptr, nullptr}};
  ASSERT_EQ(s.MapView(0, 4096, &r3, 1), QEL_OK);  // holds the section
  // Offset 1 MiB lies inside the section made for the view at 0, which r3's view keeps alive, so
  // no third section is created.
  ASSERT_EQ(s.MapView(1 << 20, 4096, &r2, 1), QEL_OK);
  QelNtTest_StopTrace();
  EXPECT_EQ(Trace("ZwCreateSection").size(), 2u);  // the first view's section was released
  EXPECT_EQ(again->Destroy(), QEL_OK);
  EXPECT_EQ(keep->Destroy(), QEL_OK);
}

}  // namespace
}  // namespace qel
