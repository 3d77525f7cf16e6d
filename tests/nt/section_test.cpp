// Sections and views of the NT stand-in: system facts, a file written through a mapped view and
// read back, offset rounding, protections, sizes, and files that views keep from shrinking.
#include <gtest/gtest.h>

#include <cstring>

#include "nt_test_util.h"
#include "platform/nt_section.h"
#include "platform/nt_status.h"

namespace qelnt_test {
namespace {

// Owns a section handle and closes it on destruction. Copying is deleted so two objects never
// close the same handle. `status` starts as STATUS_UNSUCCESSFUL until MakeSection sets it.
struct Section {
  Section() = default;
  Section(const Section&) = delete;
  ~Section() {
    if (handle != nullptr) ZwClose(handle);
  }
  NTSTATUS status = STATUS_UNSUCCESSFUL;
  HANDLE handle = nullptr;
};

// A `maximum` of 0 passes no size at all, so the section takes its size from the file; any other
// value is passed as the section's maximum size. Every section here is SEC_COMMIT with full
// section access. On failure the handle is reset to null so the destructor closes nothing.
void MakeSection(Section& s, HANDLE file, ULONG protection, int64_t maximum = 0) {
  LARGE_INTEGER size;
  size.QuadPart = maximum;
  s.status = ZwCreateSection(&s.handle, SECTION_ALL_ACCESS, nullptr, maximum != 0 ? &size : nullptr,
                             protection, SEC_COMMIT, file);
  if (s.status != STATUS_SUCCESS) s.handle = nullptr;
}

// `viewSize` is in/out: 0 asks for everything from the offset to the section's end, and on return
// it holds the mapped size rounded up to whole pages. The offset is also in/out, because the call
// rounds it down to the 65536-byte granule; `roundedOffset` reports that value when given. `base`
// is cleared first so the call picks the address.
NTSTATUS Map(HANDLE section, int64_t offset, SIZE_T size, ULONG protection, void** base, SIZE_T* viewSize,
             int64_t* roundedOffset = nullptr) {
  LARGE_INTEGER o;
  o.QuadPart = offset;
  *base = nullptr;
  *viewSize = size;
  NTSTATUS status = ZwMapViewOfSection(section, NtCurrentProcess(), base, 0, 0, &o, viewSize, ViewUnmap, 0,
                                       protection);
  // Copies back the offset as the call left it, e.g. 65636 in, 65536 out.
  if (roundedOffset != nullptr) *roundedOffset = o.QuadPart;
  return status;
}

class SectionTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

// The basic class answers only to a buffer of exactly 44 bytes: 43 and 48 both give
// STATUS_INFO_LENGTH_MISMATCH, and `needed` still reports 44. A null buffer with the right length
// gives STATUS_ACCESS_VIOLATION.
TEST(SystemInformationTest, BasicInformation) {
  SYSTEM_BASIC_INFORMATION basic{};
  ULONG needed = 0;
  ASSERT_EQ(ZwQuerySystemInformation(SystemBasicInformation, &basic, sizeof basic, &needed), STATUS_SUCCESS);
  EXPECT_EQ(basic.PageSize, 4096u);
  EXPECT_EQ(basic.AllocationGranularity, 65536u);
  EXPECT_GE(basic.NumberOfProcessors, 1);
  EXPECT_EQ(needed, 44u);
  uint8_t bytes[64];
  EXPECT_EQ(ZwQuerySystemInformation(SystemBasicInformation, bytes, 43, &needed), STATUS_INFO_LENGTH_MISMATCH);
  EXPECT_EQ(needed, 44u);
  EXPECT_EQ(ZwQuerySystemInformation(SystemBasicInformation, bytes, 48, nullptr), STATUS_INFO_LENGTH_MISMATCH);
  EXPECT_EQ(ZwQuerySystemInformation(static_cast<SYSTEM_INFORMATION_CLASS>(5), bytes, 44, nullptr),
            STATUS_INVALID_INFO_CLASS);
  EXPECT_EQ(ZwQuerySystemInformation(SystemBasicInformation, nullptr, 44, nullptr), STATUS_ACCESS_VIOLATION);
}

TEST_F(SectionTest, WritesThroughAViewReachTheFile) {
  WriteAll(dir_ / "f", std::string(200000, 'a'));
  Opened f = Create(dir_ / "f", GENERIC_READ | GENERIC_WRITE, 0, FILE_OPEN);
  ASSERT_EQ(f.status, STATUS_SUCCESS);
  Section s;
  MakeSection(s, f.handle, PAGE_READWRITE);
  ASSERT_EQ(s.status, STATUS_SUCCESS);
  void* base;
  SIZE_T size;
  int64_t rounded;
  // An offset inside a granule is rounded down and the view grows by the difference.
  ASSERT_EQ(Map(s.handle, 65536 + 100, 50, PAGE_READWRITE, &base, &size, &rounded), STATUS_SUCCESS);
  // 65536 + 100 rounds down to 65536, so the view starts 100 bytes before the requested offset. It
  // must cover 100 + 50 = 150 bytes, which rounds up to one 4096-byte page.
  EXPECT_EQ(rounded, 65536);
  EXPECT_EQ(size, 4096u);
  std::memcpy(static_cast<char*>(base) + 100, "written", 7);
  PVOID flushBase = static_cast<char*>(base) + 100;
  SIZE_T flushSize = 7;
  IO_STATUS_BLOCK io{};
  // The flush range is rounded out to page bounds: the 7 bytes at base + 100 widen to the whole
  // page at base, 4096 bytes.
  ASSERT_EQ(ZwFlushVirtualMemory(NtCurrentProcess(), &flushBase, &flushSize, &io), STATUS_SUCCESS);
  EXPECT_EQ(flushBase, base);
  EXPECT_EQ(flushSize, 4096u);
  // The view is unmapped before the read, so the bytes read back come from the file and not from
  // the mapping.
  ASSERT_EQ(ZwUnmapViewOfSection(NtCurrentProcess(), base), STATUS_SUCCESS);
  char back[7];
  LARGE_INTEGER at;
  at.QuadPart = 65536 + 100;
  ASSERT_EQ(ZwReadFile(f.handle, nullptr, nullptr, nullptr, &io, back, 7, &at, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(std::string(back, 7), "written");
  // The same base was already unmapped, so a second unmap finds no view there.
  EXPECT_EQ(ZwUnmapViewOfSection(NtCurrentProcess(), base), STATUS_NOT_MAPPED_VIEW);
}

TEST_F(SectionTest, WholeSmallFileAndSectionOutlivingTheFileHandle) {
  WriteAll(dir_ / "small", "0123456789");
  Opened f = Create(dir_ / "small", GENERIC_READ, 7, FILE_OPEN);
  Section s;
  MakeSection(s, f.handle, PAGE_READONLY);
  ASSERT_EQ(s.status, STATUS_SUCCESS);
  // The file handle is closed before mapping, so the view can only reach the file through the
  // section.
  f.Close();
  void* base;
  SIZE_T size;
  // A size of 0 maps the whole section, and the 10-byte file rounds up to one 4096-byte page.
  ASSERT_EQ(Map(s.handle, 0, 0, PAGE_READONLY, &base, &size), STATUS_SUCCESS);
  EXPECT_EQ(size, 4096u);
  EXPECT_EQ(std::string(static_cast<char*>(base), 10), "0123456789");
  // The view keeps the section alive after its handle is closed.
  ZwClose(s.handle);
  // Cleared so the Section destructor does not close the handle a second time.
  s.handle = nullptr;
  EXPECT_EQ(std::string(static_cast<char*>(base), 3), "012");
  PVOID flushBase = base;
  SIZE_T flushSize = 0;
  IO_STATUS_BLOCK io{};
  // A flush size of 0 is accepted and returns STATUS_SUCCESS.
  EXPECT_EQ(ZwFlushVirtualMemory(NtCurrentProcess(), &flushBase, &flushSize, &io), STATUS_SUCCESS);
  // An address inside the view (base + 5), not only its base, is enough to unmap it.
  EXPECT_EQ(ZwUnmapViewOfSection(NtCurrentProcess(), static_cast<char*>(base) + 5), STATUS_SUCCESS);
}

TEST_F(SectionTest, CreationChecks) {
  WriteAll(dir_ / "f", "abc");
  WriteAll(dir_ / "empty", "");
  Opened reader = Create(dir_ / "f", GENERIC_READ, 7, FILE_OPEN);
  Opened writer = Create(dir_ / "f", GENERIC_READ | GENERIC_WRITE, 7, FILE_OPEN);
  Opened attributes = Create(dir_ / "f", FILE_READ_ATTRIBUTES, 7, FILE_OPEN);
  Opened empty = Create(dir_ / "empty", GENERIC_READ, 7, FILE_OPEN);
  Opened directory = Create(dir_.path(), GENERIC_READ, 7, FILE_OPEN);
  struct Case {
    HANDLE file;
    ULONG protection;
    int64_t maximum;
    NTSTATUS expected;
  };
  // These are checked in the order below. A read-only handle allows read-only and write-copy
  // sections but not read-write. A handle with only FILE_READ_ATTRIBUTES is refused. A maximum of
  // 100 bytes over the 3-byte file on a read-only handle is too big. Empty files, directories, an
  // unknown protection value and a handle that was never opened are refused.
  const Case cases[] = {
      {reader.handle, PAGE_READONLY, 0, STATUS_SUCCESS},
      {reader.handle, PAGE_WRITECOPY, 0, STATUS_SUCCESS},
      {reader.handle, PAGE_READWRITE, 0, STATUS_ACCESS_DENIED},
      {attributes.handle, PAGE_READONLY, 0, STATUS_ACCESS_DENIED},
      {writer.handle, PAGE_READWRITE, 0, STATUS_SUCCESS},
      {reader.handle, PAGE_READONLY, 100, STATUS_SECTION_TOO_BIG},
      {empty.handle, PAGE_READONLY, 0, STATUS_MAPPED_FILE_SIZE_ZERO},
      {directory.handle, PAGE_READONLY, 0, STATUS_INVALID_FILE_FOR_SECTION},
      {reader.handle, 0x40, 0, STATUS_INVALID_PAGE_PROTECTION},
      {reinterpret_cast<HANDLE>(0x4444), PAGE_READONLY, 0, STATUS_INVALID_HANDLE},
      {nullptr, PAGE_READWRITE, 0, STATUS_INVALID_PARAMETER},  // memory needs a size
  };
  for (const Case& c : cases) {
    Section s;
    MakeSection(s, c.file, c.protection, c.maximum);
    // `&c - cases` is the index of the row, printed when its status differs.
    EXPECT_EQ(s.status, c.expected) << (&c - cases);
  }
  HANDLE h;
  // SEC_IMAGE is refused even with a handle that allows a plain read-only section.
  EXPECT_EQ(ZwCreateSection(&h, SECTION_ALL_ACCESS, nullptr, nullptr, PAGE_READONLY, SEC_IMAGE, reader.handle),
            STATUS_INVALID_PARAMETER);
  // A null pointer for the returned handle gives STATUS_ACCESS_VIOLATION.
  EXPECT_EQ(ZwCreateSection(nullptr, SECTION_ALL_ACCESS, nullptr, nullptr, PAGE_READONLY, SEC_COMMIT, reader.handle),
            STATUS_ACCESS_VIOLATION);
  // A read-write section larger than its file grows the file.
  Section grow;
  MakeSection(grow, writer.handle, PAGE_READWRITE, 8192);
  ASSERT_EQ(grow.status, STATUS_SUCCESS);
  // The 3-byte file now has the section's 8192 bytes.
  EXPECT_EQ(ReadAll(dir_ / "f").size(), 8192u);
}

// The 70000-byte file spans two granules: bytes 0–65535 and 65536–69999.
TEST_F(SectionTest, ViewChecks) {
  WriteAll(dir_ / "f", std::string(70000, 'x'));
  Opened f = Create(dir_ / "f", GENERIC_READ | GENERIC_WRITE, 7, FILE_OPEN);
  Section ro, rw;
  MakeSection(ro, f.handle, PAGE_READONLY);
  MakeSection(rw, f.handle, PAGE_READWRITE);
  ASSERT_EQ(ro.status, STATUS_SUCCESS);
  ASSERT_EQ(rw.status, STATUS_SUCCESS);
  void* base;
  SIZE_T size;
  // A view cannot ask for more access than its section was made with.
  EXPECT_EQ(Map(ro.handle, 0, 0, PAGE_READWRITE, &base, &size), STATUS_SECTION_PROTECTION);
  // Offset 131072 lies past the section's 70000-byte end.
  EXPECT_EQ(Map(rw.handle, 131072, 0, PAGE_READONLY, &base, &size), STATUS_INVALID_VIEW_SIZE);
  // 65536 + 5000 = 70536 runs past the 70000-byte end.
  EXPECT_EQ(Map(rw.handle, 65536, 5000, PAGE_READONLY, &base, &size), STATUS_INVALID_VIEW_SIZE);
  EXPECT_EQ(Map(rw.handle, 0, 0, 0x40, &base, &size), STATUS_INVALID_PAGE_PROTECTION);
  // A file handle passed where a section handle is expected.
  EXPECT_EQ(Map(f.handle, 0, 0, PAGE_READONLY, &base, &size), STATUS_OBJECT_TYPE_MISMATCH);
  LARGE_INTEGER o{};
  size = 0;
  base = nullptr;
  // The process handle is not one the call accepts.
  EXPECT_EQ(ZwMapViewOfSection(rw.handle, reinterpret_cast<HANDLE>(0x100), &base, 0, 0, &o, &size, ViewUnmap, 0,
                               PAGE_READONLY),
            STATUS_INVALID_HANDLE);
  // 0x12345 is not on a 65536-byte granule, so the requested base is refused.
  base = reinterpret_cast<void*>(0x12345);
  EXPECT_EQ(ZwMapViewOfSection(rw.handle, NtCurrentProcess(), &base, 0, 0, &o, &size, ViewUnmap, 0, PAGE_READONLY),
            STATUS_MAPPED_ALIGNMENT);
  // A section is not an object that can be waited on.
  EXPECT_EQ(ZwWaitForSingleObject(rw.handle, 0, nullptr), STATUS_OBJECT_TYPE_MISMATCH);
  // The address of a local variable lies in no mapped view, so flushing it fails.
  PVOID nowhere = &size;
  SIZE_T length = 4;
  IO_STATUS_BLOCK io{};
  EXPECT_EQ(ZwFlushVirtualMemory(NtCurrentProcess(), &nowhere, &length, &io), STATUS_NOT_MAPPED_DATA);
  EXPECT_EQ(ZwUnmapViewOfSection(NtCurrentProcess(), nullptr), STATUS_NOT_MAPPED_VIEW);

  // The last view of the file: the whole of its second granule.
  ASSERT_EQ(Map(rw.handle, 65536, 0, PAGE_READWRITE, &base, &size), STATUS_SUCCESS);
  EXPECT_EQ(size, 8192u);  // 70000 - 65536 = 4464 bytes, two pages
  // Index 4463 is the file's last byte (70000 - 65536 - 1); the rest of the second page lies past
  // the end of the file.
  EXPECT_EQ(static_cast<char*>(base)[4463], 'x');
  ASSERT_EQ(ZwUnmapViewOfSection(NtCurrentProcess(), base), STATUS_SUCCESS);
}

TEST_F(SectionTest, MappedViewsKeepTheFileFromShrinking) {
  WriteAll(dir_ / "f", std::string(3 * 65536, 'm'));
  Opened f = Create(dir_ / "f", GENERIC_READ | GENERIC_WRITE, 7, FILE_OPEN);
  Section s;
  MakeSection(s, f.handle, PAGE_READWRITE);
  void* base;
  SIZE_T size;
  // The view covers bytes 65536 to 131071 of the 196608-byte file.
  ASSERT_EQ(Map(s.handle, 65536, 65536, PAGE_READWRITE, &base, &size), STATUS_SUCCESS);
  FILE_END_OF_FILE_INFORMATION eof;
  IO_STATUS_BLOCK io{};
  eof.EndOfFile.QuadPart = 65536 + 100;  // would cut the view: its later pages would fault
  EXPECT_EQ(ZwSetInformationFile(f.handle, &io, &eof, sizeof eof, FileEndOfFileInformation), STATUS_USER_MAPPED_FILE);
  // An overwrite open would truncate the file, so it fails like the explicit size change.
  EXPECT_EQ(Create(dir_ / "f", GENERIC_WRITE, 7, FILE_OVERWRITE).status, STATUS_USER_MAPPED_FILE);
  eof.EndOfFile.QuadPart = 2 * 65536;  // beyond the view: fine
  EXPECT_EQ(ZwSetInformationFile(f.handle, &io, &eof, sizeof eof, FileEndOfFileInformation), STATUS_SUCCESS);
  ASSERT_EQ(ZwUnmapViewOfSection(NtCurrentProcess(), base), STATUS_SUCCESS);
  eof.EndOfFile.QuadPart = 0;
  // With the view gone, truncating to 0 succeeds even though the section handle is still open, so
  // only mapped views hold the size.
  EXPECT_EQ(ZwSetInformationFile(f.handle, &io, &eof, sizeof eof, FileEndOfFileInformation), STATUS_SUCCESS);
}

TEST(MemorySectionTest, TwoViewsShareTheirPages) {
  Section s;
  // A null file handle makes a section backed by memory, which needs an explicit size.
  MakeSection(s, nullptr, PAGE_READWRITE, 100000);
  ASSERT_EQ(s.status, STATUS_SUCCESS);
  void *a, *b;
  SIZE_T sa, sb;
  ASSERT_EQ(Map(s.handle, 65536, 4096, PAGE_READWRITE, &a, &sa), STATUS_SUCCESS);
  // The whole 100000-byte section maps as 25 pages, 102400 bytes.
  ASSERT_EQ(Map(s.handle, 0, 0, PAGE_READONLY, &b, &sb), STATUS_SUCCESS);
  EXPECT_EQ(sb, 102400u);
  std::memcpy(a, "shared", 6);
  // Offset 65536 in the whole-section view is the first byte of view `a`, so a write through one
  // view is seen through the other.
  EXPECT_EQ(std::memcmp(static_cast<char*>(b) + 65536, "shared", 6), 0);
  EXPECT_EQ(ZwUnmapViewOfSection(NtCurrentProcess(), a), STATUS_SUCCESS);
  EXPECT_EQ(ZwUnmapViewOfSection(NtCurrentProcess(), b), STATUS_SUCCESS);
}

}  // namespace
}  // namespace qelnt_test
