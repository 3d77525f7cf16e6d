// ZwQueryDirectoryFile of the NT stand-in: wildcard patterns as a table, record layout and
// alignment, small buffers, single entries, restarts and the end-of-listing statuses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "nt_test_util.h"
#include "platform/nt_file.h"
#include "platform/nt_status.h"

namespace qelnt_test {
namespace {

// One call's outcome: its status, the byte count from the status block, and the names parsed from
// the records.
struct Batch {
  NTSTATUS status;
  ULONG_PTR written;
  std::vector<std::string> names;
};

Batch QueryBatch(HANDLE h, uint8_t* buffer, ULONG length, const char* pattern, bool restart,
                 bool single = false, FILE_INFORMATION_CLASS c = FileBothDirectoryInformation) {
  // wide must outlive the call, because name.Buffer points into it. A null pattern passes no name
  // at all, while an empty one passes a zero-length name.
  WString wide = pattern != nullptr ? W(pattern) : WString();
  // Length and MaximumLength are byte counts, two per UTF-16 unit.
  UNICODE_STRING name{static_cast<USHORT>(wide.size() * 2), static_cast<USHORT>(wide.size() * 2), wide.data()};
  IO_STATUS_BLOCK io{};
  Batch batch;
  batch.status = ZwQueryDirectoryFile(h, nullptr, nullptr, nullptr, &io, buffer, length, c, single,
                                      pattern != nullptr ? &name : nullptr, restart);
  batch.written = io.Information;
  // Records are parsed only on success and only for the both-directory class, the one layout this
  // struct describes.
  if (batch.status == STATUS_SUCCESS && c == FileBothDirectoryInformation) {
    ULONG offset = 0;
    for (;;) {
      auto* record = reinterpret_cast<FILE_BOTH_DIR_INFORMATION*>(buffer + offset);
      batch.names.push_back(A(record->FileName, record->FileNameLength / 2));
      if (record->NextEntryOffset == 0) break;
      // Every link to a further record is a multiple of 8, so each record starts 8-byte aligned.
      EXPECT_EQ(record->NextEntryOffset % 8, 0u);
      offset += record->NextEntryOffset;
    }
    // The last record must start inside the reported byte count.
    EXPECT_LE(offset, io.Information);
  }
  return batch;
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  // Single spaces between names, so a whole listing compares against one expected string.
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

class DirectoryQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each file holds its own name as content, so a.txt later reports 5 bytes; sub is the one
    // subdirectory.
    ASSERT_FALSE(dir_.path().empty());
    for (const char* name : {"a.txt", "B.TXT", "c", "data.tar.gz", "noext", ".hidden"})
      WriteAll(dir_ / name, name);
    ASSERT_EQ(mkdir((dir_ / "sub").c_str(), 0777), 0);
  }
  Opened OpenDirectory() {
    Opened d = Create(dir_.path(), FILE_LIST_DIRECTORY, 7, FILE_OPEN,
                      FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT);
    EXPECT_EQ(d.status, STATUS_SUCCESS);
    return d;
  }
  // Every name a fresh scan with `pattern` lists, in order.
  std::string List(const char* pattern) {
    Opened d = OpenDirectory();
    std::vector<std::string> names;
    uint8_t buffer[4096];
    // Only the first call restarts the scan; later calls continue it.
    bool first = true;
    for (;;) {
      Batch batch = QueryBatch(d.handle, buffer, sizeof buffer, pattern, first);
      if (batch.status != STATUS_SUCCESS) {
        // A failing first call becomes a marker string; after any results, the scan must end with
        // STATUS_NO_MORE_FILES.
        if (first) return batch.status == STATUS_NO_SUCH_FILE ? "<no such file>" : "<failed>";
        EXPECT_EQ(batch.status, STATUS_NO_MORE_FILES);
        break;
      }
      first = false;
      names.insert(names.end(), batch.names.begin(), batch.names.end());
    }
    return Join(names);
  }
  TempDir dir_;
};

// Matching ignores case, and `.` and `..` are listed like other entries. `?` matches exactly one
// character, and `*.*` needs a dot, so c, noext and sub drop out. A null pattern, an empty one and
// `*` all list everything.
TEST_F(DirectoryQueryTest, PatternTable) {
  struct Case {
    const char* pattern;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, ". .. .hidden a.txt B.TXT c data.tar.gz noext sub"},
      {"", ". .. .hidden a.txt B.TXT c data.tar.gz noext sub"},
      {"*", ". .. .hidden a.txt B.TXT c data.tar.gz noext sub"},
      {"*.txt", "a.txt B.TXT"},
      {"*.*", ". .. .hidden a.txt B.TXT data.tar.gz"},  // NT has no special case for "*.*"
      {"?", ". c"},
      {"?.TXT", "a.txt B.TXT"},
      {"DATA.tar.GZ", "data.tar.gz"},
      {"*.gz", "data.tar.gz"},
      {"<.txt", "a.txt B.TXT"},
      {"<", "c noext sub"},                  // DOS star: names without an extension
      {"data<.gz", "data.tar.gz"},
      {"c>", "c"},                           // DOS question mark matches nothing at the end
      {"a>>>>.txt", "a.txt"},
      {"noext\"", "noext"},                  // DOS dot matches nothing at the end
      {"a\"txt", "a.txt"},
      {"x*", "<no such file>"},
      {"sub", "sub"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(List(c.pattern), c.expected) << (c.pattern ? c.pattern : "(null)");
}

TEST_F(DirectoryQueryTest, RecordContents) {
  // The symlink to sub adds a third entry to inspect.
  ASSERT_EQ(symlink("sub", (dir_ / "link").c_str()), 0);
  Opened d = OpenDirectory();
  uint8_t buffer[4096];
  Batch batch = QueryBatch(d.handle, buffer, sizeof buffer, nullptr, true);
  ASSERT_EQ(batch.status, STATUS_SUCCESS);
  ULONG offset = 0;
  int seen = 0;
  for (;;) {
    auto* r = reinterpret_cast<FILE_BOTH_DIR_INFORMATION*>(buffer + offset);
    std::string name = A(r->FileName, r->FileNameLength / 2);
    EXPECT_EQ(r->ShortNameLength, 0);
    EXPECT_EQ(r->FileIndex, 0u);
    if (name == "a.txt") {
      ++seen;
      EXPECT_EQ(r->EndOfFile.QuadPart, 5);
      EXPECT_EQ(r->FileAttributes, FILE_ATTRIBUTE_NORMAL);
      NtName n(NtOf(dir_ / "a.txt"));
      FILE_BASIC_INFORMATION basic{};
      ASSERT_EQ(ZwQueryAttributesFile(&n.attributes, &basic), STATUS_SUCCESS);
      EXPECT_EQ(r->CreationTime.QuadPart, basic.CreationTime.QuadPart);
      EXPECT_EQ(r->LastWriteTime.QuadPart, basic.LastWriteTime.QuadPart);
      EXPECT_EQ(r->ChangeTime.QuadPart, basic.ChangeTime.QuadPart);
    } else if (name == "sub") {
      ++seen;
      EXPECT_EQ(r->FileAttributes, FILE_ATTRIBUTE_DIRECTORY);
      EXPECT_EQ(r->EndOfFile.QuadPart, 0);
    } else if (name == "link") {
      ++seen;
      EXPECT_EQ(r->FileAttributes, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
      // For the link, the reparse tag is reported in EaSize.
      EXPECT_EQ(r->EaSize, IO_REPARSE_TAG_SYMLINK);
    }
    if (r->NextEntryOffset == 0) {
      // The last record is not padded: its 94 fixed bytes plus its name end the byte count.
      EXPECT_EQ(batch.written, offset + 94 + r->FileNameLength);
      break;
    }
    offset += r->NextEntryOffset;
  }
  EXPECT_EQ(seen, 3);

  // The other listing classes put the name where their layouts say.
  Opened other = OpenDirectory();
  struct Layout {
    FILE_INFORMATION_CLASS c;
    ULONG nameOffset;
    ULONG lengthOffset;
  };
  // Byte offsets of the name and of its length field in each class's record.
  const Layout layouts[] = {{FileDirectoryInformation, 64, 60},
                            {FileFullDirectoryInformation, 68, 60},
                            {FileNamesInformation, 12, 8}};
  for (const Layout& l : layouts) {
    Batch b = QueryBatch(other.handle, buffer, sizeof buffer, "a.txt", true, true, l.c);
    ASSERT_EQ(b.status, STATUS_SUCCESS);
    ULONG length;
    std::memcpy(&length, buffer + l.lengthOffset, 4);
    // a.txt is 5 UTF-16 units, so 10 bytes.
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(A(reinterpret_cast<WCHAR*>(buffer + l.nameOffset), 5), "a.txt");
    // For a single entry, the count ends right after the name.
    EXPECT_EQ(b.written, l.nameOffset + 10);
  }
}

TEST_F(DirectoryQueryTest, ScanKeepsItsFirstPatternAndRestarts) {
  Opened d = OpenDirectory();
  uint8_t buffer[4096];
  // The first pattern given on a handle stays for every later call of that scan.
  Batch b = QueryBatch(d.handle, buffer, sizeof buffer, "*.txt", true, true);
  EXPECT_EQ(Join(b.names), "a.txt");
  b = QueryBatch(d.handle, buffer, sizeof buffer, "*", false, true);  // the new pattern is ignored
  EXPECT_EQ(Join(b.names), "B.TXT");
  // Once the scan is exhausted, each continuation keeps answering STATUS_NO_MORE_FILES.
  EXPECT_EQ(QueryBatch(d.handle, buffer, sizeof buffer, nullptr, false).status, STATUS_NO_MORE_FILES);
  EXPECT_EQ(QueryBatch(d.handle, buffer, sizeof buffer, nullptr, false).status, STATUS_NO_MORE_FILES);
  // A restart with no pattern reuses the handle's first pattern.
  b = QueryBatch(d.handle, buffer, sizeof buffer, nullptr, true);  // restart, same pattern
  EXPECT_EQ(Join(b.names), "a.txt B.TXT");
  // A file made since is seen after a restart.
  WriteAll(dir_ / "new.txt", "n");
  b = QueryBatch(d.handle, buffer, sizeof buffer, nullptr, true);
  EXPECT_EQ(Join(b.names), "a.txt B.TXT new.txt");

  // A pattern matching nothing answers STATUS_NO_SUCH_FILE at the start and after each restart,
  // but STATUS_NO_MORE_FILES when continued.
  Opened empty = OpenDirectory();
  EXPECT_EQ(QueryBatch(empty.handle, buffer, sizeof buffer, "nothing*", true).status, STATUS_NO_SUCH_FILE);
  EXPECT_EQ(QueryBatch(empty.handle, buffer, sizeof buffer, nullptr, false).status, STATUS_NO_MORE_FILES);
  EXPECT_EQ(QueryBatch(empty.handle, buffer, sizeof buffer, nullptr, true).status, STATUS_NO_SUCH_FILE);
}

TEST_F(DirectoryQueryTest, SmallBuffers) {
  Opened d = OpenDirectory();
  uint8_t buffer[4096];
  // 93 bytes is one short of the 94-byte fixed part, too small for any record.
  EXPECT_EQ(QueryBatch(d.handle, buffer, 93, nullptr, true).status, STATUS_INFO_LENGTH_MISMATCH);
  // The first record does not fit: its fixed part and the start of its name, and it stays.
  std::memset(buffer, 0xCC, sizeof buffer);
  // 100 bytes hold the 94-byte fixed part plus 6 bytes, three units of `data.tar.gz`. The full
  // 22-byte name length is still reported, and byte 100 keeps its 0xCC fill.
  Batch b = QueryBatch(d.handle, buffer, 100, "data*", true);
  EXPECT_EQ(b.status, STATUS_BUFFER_OVERFLOW);
  EXPECT_EQ(b.written, 100u);
  auto* r = reinterpret_cast<FILE_BOTH_DIR_INFORMATION*>(buffer);
  EXPECT_EQ(r->FileNameLength, 22u);
  EXPECT_EQ(A(r->FileName, 3), "dat");
  EXPECT_EQ(buffer[100], 0xCC);
  // The entry that did not fit is not consumed, so the next call returns it.
  b = QueryBatch(d.handle, buffer, sizeof buffer, nullptr, false);
  EXPECT_EQ(Join(b.names), "data.tar.gz");

  // Room for one record and part of the next: the second waits for the next call.
  Opened e = OpenDirectory();
  const ULONG firstRecord = 94 + 10;        // "a.txt"
  // The next record starts at the following multiple of 8: (104 + 7) & ~7 = 104, because 104 is
  // already aligned.
  const ULONG secondStart = (firstRecord + 7) & ~7u;
  // 104 + 104 - 1 = 207 bytes is one short of the second record, so only a.txt comes back, with a
  // count of 104.
  b = QueryBatch(e.handle, buffer, secondStart + 94 + 10 - 1, "*.txt", true);
  EXPECT_EQ(Join(b.names), "a.txt");
  EXPECT_EQ(b.written, firstRecord);
  b = QueryBatch(e.handle, buffer, secondStart + 94 + 10, nullptr, false);
  EXPECT_EQ(Join(b.names), "B.TXT");
}

TEST_F(DirectoryQueryTest, RefusesWhatIsNotAListing) {
  uint8_t buffer[512];
  Opened file = Create(dir_ / "c", GENERIC_READ, 7, FILE_OPEN);
  // A plain file handle is not a directory, so the query is an invalid parameter.
  EXPECT_EQ(QueryBatch(file.handle, buffer, sizeof buffer, nullptr, true).status, STATUS_INVALID_PARAMETER);
  Opened noList = Create(dir_.path(), FILE_READ_ATTRIBUTES, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
  // The directory was opened without FILE_LIST_DIRECTORY, so listing is denied.
  EXPECT_EQ(QueryBatch(noList.handle, buffer, sizeof buffer, nullptr, true).status, STATUS_ACCESS_DENIED);
  Opened d = OpenDirectory();
  EXPECT_EQ(QueryBatch(d.handle, buffer, sizeof buffer, nullptr, true, false, FileBasicInformation).status,
            STATUS_INVALID_INFO_CLASS);
  EXPECT_EQ(QueryBatch(nullptr, buffer, sizeof buffer, nullptr, true).status, STATUS_INVALID_HANDLE);
  IO_STATUS_BLOCK io{};
  // A null output buffer with a nonzero length is reported as an access violation.
  EXPECT_EQ(ZwQueryDirectoryFile(d.handle, nullptr, nullptr, nullptr, &io, nullptr, 512,
                                 FileBothDirectoryInformation, 0, nullptr, 1),
            STATUS_ACCESS_VIOLATION);
  // A 3-byte length is not a whole number of UTF-16 units, so the name is rejected.
  UNICODE_STRING odd{3, 4, nullptr};
  WCHAR text[2] = {'a', 0};
  odd.Buffer = text;
  EXPECT_EQ(ZwQueryDirectoryFile(d.handle, nullptr, nullptr, nullptr, &io, buffer, 512,
                                 FileBothDirectoryInformation, 0, &odd, 1),
            STATUS_INVALID_PARAMETER);
}

}  // namespace
}  // namespace qelnt_test
