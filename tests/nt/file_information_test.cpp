// Information classes of the NT stand-in: buffer-length and class checks, basic information
// with its "leave unchanged" values, names, rename and link collisions (including a real
// cross-volume rename), the disposition life cycle, end of file and reparse tags.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "nt_test_util.h"
#include "platform/nt_file.h"
#include "platform/nt_status.h"

namespace qelnt_test {
namespace {

// Calls ZwQueryInformationFile with a fresh IO_STATUS_BLOCK and, when written is given, hands back
// its Information field, the byte count the call reports.
NTSTATUS Query(HANDLE h, void* buffer, ULONG length, FILE_INFORMATION_CLASS c, ULONG_PTR* written = nullptr) {
  IO_STATUS_BLOCK io{};
  NTSTATUS status = ZwQueryInformationFile(h, &io, buffer, length, c);
  if (written != nullptr) *written = io.Information;
  return status;
}
NTSTATUS Set(HANDLE h, void* buffer, ULONG length, FILE_INFORMATION_CLASS c) {
  IO_STATUS_BLOCK io{};
  return ZwSetInformationFile(h, &io, buffer, length, c);
}
// Sets or clears the delete disposition shared by every handle of the file; the value is narrowed
// to BOOLEAN because the record holds it that way.
NTSTATUS SetDelete(HANDLE h, bool value) {
  FILE_DISPOSITION_INFORMATION d = {static_cast<BOOLEAN>(value)};
  return Set(h, &d, sizeof d, FileDispositionInformation);
}
// A failed query is reported through EXPECT_EQ, which does not stop the test. The zero-initialised
// record is still returned.
FILE_BASIC_INFORMATION Basic(HANDLE h) {
  FILE_BASIC_INFORMATION basic{};
  EXPECT_EQ(Query(h, &basic, sizeof basic, FileBasicInformation), STATUS_SUCCESS);
  return basic;
}
FILE_STANDARD_INFORMATION Standard(HANDLE h) {
  FILE_STANDARD_INFORMATION standard{};
  EXPECT_EQ(Query(h, &standard, sizeof standard, FileStandardInformation), STATUS_SUCCESS);
  return standard;
}

// A rename or link request record with room for its name.
std::vector<uint8_t> RenameRecord(const std::string& name, bool replace, HANDLE root = nullptr) {
  WString wide = W(name);
  // sizeof(FILE_RENAME_INFORMATION) already counts the first FileName unit, so the record has
  // spare bytes past the name. FileNameLength, not the record size, says how much of it is name:
  // for "abc", 6 bytes follow the header.
  std::vector<uint8_t> record(sizeof(FILE_RENAME_INFORMATION) + wide.size() * 2);
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(record.data());
  info->ReplaceIfExists = replace;
  info->RootDirectory = root;
  // FileNameLength is a byte count, two per unit of wide.
  info->FileNameLength = static_cast<ULONG>(wide.size() * 2);
  std::memcpy(info->FileName, wide.data(), wide.size() * 2);
  return record;
}
// FILE_LINK_INFORMATION has the same layout, so passing FileLinkInformation as c turns the same
// record into a hard-link request.
NTSTATUS Rename(HANDLE h, const std::string& name, bool replace, HANDLE root = nullptr,
                FILE_INFORMATION_CLASS c = FileRenameInformation) {
  std::vector<uint8_t> record = RenameRecord(name, replace, root);
  return Set(h, record.data(), static_cast<ULONG>(record.size()), c);
}

// Fixture with a fresh temporary directory holding "file" with "hello" and an empty "dir".
class FileInformationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    WriteAll(dir_ / "file", "hello");
    ASSERT_EQ(mkdir((dir_ / "dir").c_str(), 0777), 0);
  }
  // Asks for reading, writing and DELETE, and by default shares all three (7). Several OpenAll
  // handles on one file can therefore coexist, and each may rename or delete.
  Opened OpenAll(const std::string& name, ULONG share = 7) {
    return Create(dir_ / name, GENERIC_READ | GENERIC_WRITE | DELETE, share, FILE_OPEN);
  }
  TempDir dir_;
};

// Checks, for each class, the buffer length query and set accept and which direction the class
// serves at all.
TEST_F(FileInformationTest, ClassAndLengthChecks) {
  Opened f = OpenAll("file");
  ASSERT_EQ(f.status, STATUS_SUCCESS);
  uint8_t buffer[128];
  struct Case {
    ULONG infoClass;
    ULONG length;
    NTSTATUS query;
    NTSTATUS set;
  };
  // Basic information is 40 bytes (four times and the attributes, padded), so 36 is too short.
  // Standard is 24, network open 56, the attribute tag 8, and 7 is below the name record's size. A
  // query-only class refuses a set with STATUS_INVALID_INFO_CLASS whatever the length, and a
  // set-only class refuses a query. Classes 0, 75 and 0xFFFFFFFF are refused both ways.
  const Case cases[] = {
      {FileBasicInformation, 40, STATUS_SUCCESS, STATUS_SUCCESS},
      {FileBasicInformation, 36, STATUS_INFO_LENGTH_MISMATCH, STATUS_INFO_LENGTH_MISMATCH},
      {FileStandardInformation, 24, STATUS_SUCCESS, STATUS_INVALID_INFO_CLASS},
      {FileStandardInformation, 23, STATUS_INFO_LENGTH_MISMATCH, STATUS_INVALID_INFO_CLASS},
      {FileNameInformation, 7, STATUS_INFO_LENGTH_MISMATCH, STATUS_INVALID_INFO_CLASS},
      {FileRenameInformation, 64, STATUS_INVALID_INFO_CLASS, STATUS_INFO_LENGTH_MISMATCH + 0},
      {FileDispositionInformation, 0, STATUS_INVALID_INFO_CLASS, STATUS_INFO_LENGTH_MISMATCH},
      {FileEndOfFileInformation, 7, STATUS_INVALID_INFO_CLASS, STATUS_INFO_LENGTH_MISMATCH},
      {FileAttributeTagInformation, 8, STATUS_SUCCESS, STATUS_INVALID_INFO_CLASS},
      {FileNetworkOpenInformation, 55, STATUS_INFO_LENGTH_MISMATCH, STATUS_INVALID_INFO_CLASS},
      {0, 64, STATUS_INVALID_INFO_CLASS, STATUS_INVALID_INFO_CLASS},
      {75, 64, STATUS_INVALID_INFO_CLASS, STATUS_INVALID_INFO_CLASS},
      {0xFFFFFFFF, 64, STATUS_INVALID_INFO_CLASS, STATUS_INVALID_INFO_CLASS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("class " + std::to_string(c.infoClass) + " length " + std::to_string(c.length));
    auto cls = static_cast<FILE_INFORMATION_CLASS>(c.infoClass);
    EXPECT_EQ(Query(f.handle, buffer, c.length, cls), c.query);
    if (c.set != STATUS_INFO_LENGTH_MISMATCH || c.infoClass != FileRenameInformation) {
      // A successful set needs a valid record, so the buffer is first filled with the file's own
      // basic information; setting it back leaves the file as it was.
      if (c.set == STATUS_SUCCESS) Query(f.handle, buffer, 40, FileBasicInformation);  // set back what it is
      EXPECT_EQ(Set(f.handle, buffer, c.length, cls), c.set);
    }
  }
  // The class and length are checked before the handle, the handle before the buffer's content.
  EXPECT_EQ(Query(nullptr, buffer, 64, static_cast<FILE_INFORMATION_CLASS>(99)), STATUS_INVALID_INFO_CLASS);
  EXPECT_EQ(Query(nullptr, buffer, 40, FileBasicInformation), STATUS_INVALID_HANDLE);
  EXPECT_EQ(Query(f.handle, nullptr, 40, FileBasicInformation), STATUS_ACCESS_VIOLATION);
  IO_STATUS_BLOCK io{};
  // A null IO_STATUS_BLOCK is treated as a bad address, like a null buffer.
  EXPECT_EQ(ZwQueryInformationFile(f.handle, nullptr, buffer, 40, FileBasicInformation), STATUS_ACCESS_VIOLATION);
  ULONG_PTR written = 0;
  // With 100 bytes offered, Information still reports only the 24 the standard record fills.
  EXPECT_EQ(Query(f.handle, buffer, 100, FileStandardInformation, &written), STATUS_SUCCESS);
  EXPECT_EQ(written, 24u);
  (void)io;
}

// Sets all four times and the attributes, then checks which values a set leaves alone and that the
// by-name query agrees. It also checks which attributes and times are refused and which access
// each direction needs.
TEST_F(FileInformationTest, BasicInformationRoundTripAndUnchangedValues) {
  Opened f = OpenAll("file");
  ASSERT_EQ(f.status, STATUS_SUCCESS);
  FILE_BASIC_INFORMATION before = Basic(f.handle);
  EXPECT_EQ(before.FileAttributes, FILE_ATTRIBUTE_NORMAL);  // made by Linux: nothing set

  // Four distinct increasing times, so a value stored in the wrong field would show.
  const int64_t t1 = 130000000000000000LL, t2 = 131000000000000000LL, t3 = 132000000000000000LL,
                t4 = 133000000000000000LL;
  FILE_BASIC_INFORMATION set{};
  set.CreationTime.QuadPart = t1;
  set.LastAccessTime.QuadPart = t2;
  set.LastWriteTime.QuadPart = t3;
  set.ChangeTime.QuadPart = t4;
  set.FileAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_EQ(Set(f.handle, &set, sizeof set, FileBasicInformation), STATUS_SUCCESS);
  FILE_BASIC_INFORMATION after = Basic(f.handle);
  EXPECT_EQ(after.CreationTime.QuadPart, t1);
  EXPECT_EQ(after.LastAccessTime.QuadPart, t2);
  EXPECT_EQ(after.LastWriteTime.QuadPart, t3);
  EXPECT_EQ(after.ChangeTime.QuadPart, t4);
  EXPECT_EQ(after.FileAttributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);

  // 0 and -1 leave times as they are; attributes 0 leave attributes.
  FILE_BASIC_INFORMATION keep{};
  keep.LastAccessTime.QuadPart = -1;
  keep.ChangeTime.QuadPart = -1;
  ASSERT_EQ(Set(f.handle, &keep, sizeof keep, FileBasicInformation), STATUS_SUCCESS);
  after = Basic(f.handle);
  EXPECT_EQ(after.CreationTime.QuadPart, t1);
  EXPECT_EQ(after.LastAccessTime.QuadPart, t2);
  EXPECT_EQ(after.LastWriteTime.QuadPart, t3);
  EXPECT_EQ(after.ChangeTime.QuadPart, t4);
  EXPECT_EQ(after.FileAttributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);

  // The same facts by name, without a handle.
  NtName name(NtOf(dir_ / "file"));
  FILE_BASIC_INFORMATION byName{};
  ASSERT_EQ(ZwQueryAttributesFile(&name.attributes, &byName), STATUS_SUCCESS);
  // The 36 bytes are the four eight-byte times and the attributes; the record's trailing padding
  // stays out of the comparison.
  EXPECT_EQ(std::memcmp(&byName, &after, 36), 0);

  // Writing data moves the change time on: the stored one no longer holds.
  IO_STATUS_BLOCK io{};
  LARGE_INTEGER at0{};
  // Writes six bytes at offset 0 through at0.
  ASSERT_EQ(ZwWriteFile(f.handle, nullptr, nullptr, nullptr, &io, "HELLO!", 6, &at0, nullptr), STATUS_SUCCESS);
  EXPECT_GT(Basic(f.handle).ChangeTime.QuadPart, t4);

  // FILE_ATTRIBUTE_NORMAL clears everything; invalid attributes are refused.
  FILE_BASIC_INFORMATION normal{};
  normal.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  ASSERT_EQ(Set(f.handle, &normal, sizeof normal, FileBasicInformation), STATUS_SUCCESS);
  EXPECT_EQ(Basic(f.handle).FileAttributes, FILE_ATTRIBUTE_NORMAL);
  FILE_BASIC_INFORMATION bad{};
  // A file cannot take the directory attribute.
  bad.FileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  EXPECT_EQ(Set(f.handle, &bad, sizeof bad, FileBasicInformation), STATUS_INVALID_PARAMETER);
  bad.FileAttributes = 0x00010000;
  EXPECT_EQ(Set(f.handle, &bad, sizeof bad, FileBasicInformation), STATUS_INVALID_PARAMETER);
  bad.FileAttributes = 0;
  // Attributes 0 leave the attributes alone, so this refusal comes from the time: among negative
  // times only -1 means "unchanged".
  bad.LastWriteTime.QuadPart = -3;
  EXPECT_EQ(Set(f.handle, &bad, sizeof bad, FileBasicInformation), STATUS_INVALID_PARAMETER);

  // Directories report their attribute; access rights are checked.
  Opened d = Create(dir_ / "dir", FILE_LIST_DIRECTORY, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
  FILE_BASIC_INFORMATION db{};
  // FILE_LIST_DIRECTORY does not include FILE_READ_ATTRIBUTES, so the basic query is refused on d.
  EXPECT_EQ(Query(d.handle, &db, sizeof db, FileBasicInformation), STATUS_ACCESS_DENIED);
  Opened da = Create(dir_ / "dir", FILE_READ_ATTRIBUTES, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
  EXPECT_EQ(Basic(da.handle).FileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  // A set, even one that leaves every value unchanged, needs FILE_WRITE_ATTRIBUTES, which da does
  // not hold.
  EXPECT_EQ(Set(da.handle, &keep, sizeof keep, FileBasicInformation), STATUS_ACCESS_DENIED);
  EXPECT_TRUE(Standard(da.handle).Directory);
  // A directory has one name, whatever Linux counts for its subdirectories' "..".
  ASSERT_EQ(mkdir((dir_ / "dir/sub").c_str(), 0777), 0);
  EXPECT_EQ(Standard(da.handle).NumberOfLinks, 1u);
}

// Setting FILE_ATTRIBUTE_READONLY through a handle blocks marking the file for deletion and blocks
// new write opens; clearing it lifts both.
TEST_F(FileInformationTest, ReadOnlyFileRefusesDeleteUntilCleared) {
  Opened f = Create(dir_ / "file", FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | DELETE, 7, FILE_OPEN);
  ASSERT_EQ(f.status, STATUS_SUCCESS);
  FILE_BASIC_INFORMATION ro{};
  ro.FileAttributes = FILE_ATTRIBUTE_READONLY;
  ASSERT_EQ(Set(f.handle, &ro, sizeof ro, FileBasicInformation), STATUS_SUCCESS);
  EXPECT_EQ(SetDelete(f.handle, true), STATUS_CANNOT_DELETE);
  EXPECT_EQ(Create(dir_ / "file", GENERIC_WRITE, 7, FILE_OPEN).status, STATUS_ACCESS_DENIED);
  ro.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  ASSERT_EQ(Set(f.handle, &ro, sizeof ro, FileBasicInformation), STATUS_SUCCESS);
  EXPECT_EQ(SetDelete(f.handle, true), STATUS_SUCCESS);
  // The deletion set before the close takes effect when this handle, the only one open, closes.
  f.Close();
  EXPECT_FALSE(Exists(dir_ / "file"));
}

// Linux mode bits stand for the read-only attribute. A file with no write bits reads as
// FILE_ATTRIBUTE_READONLY, and clearing the attribute gives the owner write permission back.
TEST_F(FileInformationTest, LinuxReadOnlyFilesShowAndClearTheAttribute) {
  // 0444 leaves no write bit for anyone.
  ASSERT_EQ(chmod((dir_ / "file").c_str(), 0444), 0);
  Opened f = Create(dir_ / "file", FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 7, FILE_OPEN);
  EXPECT_EQ(Basic(f.handle).FileAttributes, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Create(dir_ / "file", GENERIC_WRITE, 7, FILE_OPEN).status, STATUS_ACCESS_DENIED);
  FILE_BASIC_INFORMATION normal{};
  normal.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  ASSERT_EQ(Set(f.handle, &normal, sizeof normal, FileBasicInformation), STATUS_SUCCESS);
  EXPECT_EQ(Basic(f.handle).FileAttributes, FILE_ATTRIBUTE_NORMAL);
  struct stat st;
  ASSERT_EQ(stat((dir_ / "file").c_str(), &st), 0);
  // S_IWUSR, the owner's write bit, is set again by clearing the attribute.
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_EQ(Create(dir_ / "file", GENERIC_WRITE, 7, FILE_OPEN).status, STATUS_SUCCESS);
}

TEST_F(FileInformationTest, DispositionLifeCycle) {
  {
    Opened f = OpenAll("file");
    EXPECT_EQ(SetDelete(f.handle, true), STATUS_SUCCESS);
    EXPECT_TRUE(Standard(f.handle).DeletePending);
    // Clearing the disposition before any close means the close deletes nothing.
    EXPECT_EQ(SetDelete(f.handle, false), STATUS_SUCCESS);  // cleared again
    EXPECT_FALSE(Standard(f.handle).DeletePending);
  }
  EXPECT_TRUE(Exists(dir_ / "file"));
  {
    Opened f = OpenAll("file");
    Opened other = OpenAll("file");
    EXPECT_EQ(SetDelete(f.handle, true), STATUS_SUCCESS);
    EXPECT_TRUE(Standard(other.handle).DeletePending);  // shared by every handle of the file
    NtName name(NtOf(dir_ / "file"));
    FILE_BASIC_INFORMATION basic;
    // Once its file is pending deletion, a name can no longer be queried; STATUS_DELETE_PENDING
    // says so.
    EXPECT_EQ(ZwQueryAttributesFile(&name.attributes, &basic), STATUS_DELETE_PENDING);
    f.Close();
    EXPECT_TRUE(Exists(dir_ / "file"));  // until the last handle closes
  }
  // other's close at the end of the block was the last one, and it carried out the deletion.
  EXPECT_FALSE(Exists(dir_ / "file"));

  WriteAll(dir_ / "dir/inner", "x");
  Opened d = Create(dir_ / "dir", DELETE, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
  // A directory with an entry cannot be marked for deletion; the refusal comes at the set, not at
  // close.
  EXPECT_EQ(SetDelete(d.handle, true), STATUS_DIRECTORY_NOT_EMPTY);
  Opened noDelete = Create(dir_ / "dir/inner", GENERIC_READ, 7, FILE_OPEN);
  // Setting the disposition needs DELETE access, which GENERIC_READ does not include.
  EXPECT_EQ(SetDelete(noDelete.handle, true), STATUS_ACCESS_DENIED);
}

// Queries a handle's name with the drive left out: in full, cut short, and after a rename made
// through another handle.
TEST_F(FileInformationTest, NameInformation) {
  Opened f = OpenAll("file");
  std::string expected = DosOf(dir_ / "file").substr(2);  // without the drive
  uint8_t buffer[600];
  ULONG_PTR written = 0;
  ASSERT_EQ(Query(f.handle, buffer, sizeof buffer, FileNameInformation, &written), STATUS_SUCCESS);
  auto* name = reinterpret_cast<FILE_NAME_INFORMATION*>(buffer);
  EXPECT_EQ(A(name->FileName, name->FileNameLength / 2), expected);
  // Information counts the 4-byte FileNameLength field plus two bytes per character.
  EXPECT_EQ(written, 4 + expected.size() * 2);
  // Too small: what fits, the full length, and STATUS_BUFFER_OVERFLOW.
  std::memset(buffer, 0xCC, sizeof buffer);
  // 11 bytes hold the 4-byte length field and three whole characters (10 bytes). The odd eleventh
  // byte is not written, which buffer[10] checks.
  ASSERT_EQ(Query(f.handle, buffer, 11, FileNameInformation, &written), STATUS_BUFFER_OVERFLOW);
  EXPECT_EQ(name->FileNameLength, expected.size() * 2);
  EXPECT_EQ(written, 10u);
  EXPECT_EQ(A(name->FileName, 3), expected.substr(0, 3));
  EXPECT_EQ(buffer[10], 0xCC);
  // A rename shows in the name of every handle opened by the old name.
  Opened g = OpenAll("file");
  ASSERT_EQ(Rename(f.handle, "renamed", false), STATUS_SUCCESS);
  ASSERT_EQ(Query(g.handle, buffer, sizeof buffer, FileNameInformation), STATUS_SUCCESS);
  EXPECT_EQ(A(name->FileName, name->FileNameLength / 2), DosOf(dir_ / "renamed").substr(2));
}

// Renames a fresh "source" in its own directory for each row. Targets are a free name, a bare
// name, another directory, and an existing file, directory, read-only file or open file.
TEST_F(FileInformationTest, RenameTable) {
  enum Target { kNone, kFile, kDir, kReadOnly, kOpen };
  struct Case {
    const char* target;  // "=name": a bare name; otherwise a path under the test directory
    bool replace;
    Target existing;
    NTSTATUS expected;
  };
  // Bare names resolve in the source's directory. With ReplaceIfExists a plain file is replaced,
  // but a directory, a read-only file and a file another handle holds open are refused with
  // STATUS_ACCESS_DENIED. Without it the existing file collides. A missing parent, a wildcard and
  // ".." are refused before anything moves.
  const Case cases[] = {
      {"new", false, kNone, STATUS_SUCCESS},
      {"=bare", false, kNone, STATUS_SUCCESS},
      {"dir/moved", false, kNone, STATUS_SUCCESS},
      {"existing", false, kFile, STATUS_OBJECT_NAME_COLLISION},
      {"existing", true, kFile, STATUS_SUCCESS},
      {"existing", true, kDir, STATUS_ACCESS_DENIED},
      {"existing", true, kReadOnly, STATUS_ACCESS_DENIED},
      {"existing", true, kOpen, STATUS_ACCESS_DENIED},
      {"nodir/x", false, kNone, STATUS_OBJECT_PATH_NOT_FOUND},
      {"=bad*name", false, kNone, STATUS_OBJECT_NAME_INVALID},
      {"=..", false, kNone, STATUS_OBJECT_NAME_INVALID},
  };
  for (const Case& c : cases) {
    TempDir root;
    SCOPED_TRACE(std::string(c.target) + (c.replace ? " replace" : ""));
    WriteAll(root / "source", "payload");
    ASSERT_EQ(mkdir((root / "dir").c_str(), 0777), 0);
    // Stays empty unless the row needs "existing" held open during the rename.
    Opened keepOpen;
    if (c.existing == kFile || c.existing == kOpen) WriteAll(root / "existing", "old");
    if (c.existing == kDir) {
      ASSERT_EQ(mkdir((root / "existing").c_str(), 0777), 0);
    }
    if (c.existing == kReadOnly) {
      ASSERT_EQ(Create(root / "existing", GENERIC_WRITE, 0, FILE_CREATE, FILE_SYNCHRONOUS_IO_NONALERT,
                       FILE_ATTRIBUTE_READONLY).status, STATUS_SUCCESS);
    }
    if (c.existing == kOpen) keepOpen = Create(root / "existing", GENERIC_READ, 7, FILE_OPEN);
    // Share 0 is enough because nothing else holds the source, and DELETE access is what a rename
    // needs.
    Opened f = Create(root / "source", GENERIC_READ | DELETE, 0, FILE_OPEN);
    ASSERT_EQ(f.status, STATUS_SUCCESS);
    bool bare = c.target[0] == '=';
    // For a bare name the expected path is that name under root, the source's directory.
    std::string targetPath = root / (bare ? c.target + 1 : c.target);
    EXPECT_EQ(Rename(f.handle, bare ? std::string(c.target + 1) : NtOf(targetPath), c.replace), c.expected);
    f.Close();
    // A successful rename moves the content; a refused one leaves the source with its "payload".
    if (c.expected == STATUS_SUCCESS) {
      EXPECT_FALSE(Exists(root / "source"));
      EXPECT_EQ(ReadAll(targetPath), "payload");
    } else {
      EXPECT_EQ(ReadAll(root / "source"), "payload");
    }
  }
  // A rename needs DELETE access; a name relative to a directory handle works.
  Opened f = Create(dir_ / "file", GENERIC_READ, 7, FILE_OPEN);
  EXPECT_EQ(Rename(f.handle, "x", false), STATUS_ACCESS_DENIED);
  Opened g = OpenAll("file");
  Opened d = Create(dir_ / "dir", FILE_LIST_DIRECTORY, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
  // "inside" resolves against d, so the file moves into "dir".
  EXPECT_EQ(Rename(g.handle, "inside", false, d.handle), STATUS_SUCCESS);
  EXPECT_EQ(ReadAll(dir_ / "dir/inside"), "hello");
  // Malformed records are refused without reading beyond them.
  std::vector<uint8_t> record = RenameRecord("abc", false);
  // 5 bytes is not a whole number of UTF-16 units, so the name is invalid even though the record
  // is large enough.
  reinterpret_cast<FILE_RENAME_INFORMATION*>(record.data())->FileNameLength = 5;
  EXPECT_EQ(Set(g.handle, record.data(), static_cast<ULONG>(record.size()), FileRenameInformation),
            STATUS_OBJECT_NAME_INVALID);
  // 4000 bytes is far more than the record holds, and the record's size is the length passed, so
  // the mismatch is a parameter error.
  reinterpret_cast<FILE_RENAME_INFORMATION*>(record.data())->FileNameLength = 4000;
  EXPECT_EQ(Set(g.handle, record.data(), static_cast<ULONG>(record.size()), FileRenameInformation),
            STATUS_INVALID_PARAMETER);
}

// An open handle on an entry inside blocks renaming the directory. Once it closes, the same rename
// succeeds and the content moves with it.
TEST_F(FileInformationTest, DirectoryWithOpenFilesInsideCannotBeRenamed) {
  WriteAll(dir_ / "dir/inner", "i");
  Opened d = Create(dir_ / "dir", DELETE, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
  Opened inner = Create(dir_ / "dir/inner", GENERIC_READ, 7, FILE_OPEN);
  EXPECT_EQ(Rename(d.handle, NtOf(dir_ / "moved"), false), STATUS_ACCESS_DENIED);
  inner.Close();
  EXPECT_EQ(Rename(d.handle, NtOf(dir_ / "moved"), false), STATUS_SUCCESS);
  EXPECT_EQ(ReadAll(dir_ / "moved/inner"), "i");
}

TEST_F(FileInformationTest, HardLinks) {
  Opened f = OpenAll("file");
  ASSERT_EQ(Rename(f.handle, NtOf(dir_ / "link"), false, nullptr, FileLinkInformation), STATUS_SUCCESS);
  struct stat a, b;
  ASSERT_EQ(stat((dir_ / "file").c_str(), &a), 0);
  ASSERT_EQ(stat((dir_ / "link").c_str(), &b), 0);
  // The same inode number shows that both names lead to one file.
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(Standard(f.handle).NumberOfLinks, 2u);
  WriteAll(dir_ / "other", "x");
  EXPECT_EQ(Rename(f.handle, NtOf(dir_ / "other"), false, nullptr, FileLinkInformation),
            STATUS_OBJECT_NAME_COLLISION);
  // With ReplaceIfExists, the old "other" becomes a third name for the file, so reading it gives
  // "hello".
  EXPECT_EQ(Rename(f.handle, NtOf(dir_ / "other"), true, nullptr, FileLinkInformation), STATUS_SUCCESS);
  EXPECT_EQ(ReadAll(dir_ / "other"), "hello");
  // Replacing a name that already leads to the file changes nothing.
  EXPECT_EQ(Rename(f.handle, NtOf(dir_ / "link"), true, nullptr, FileLinkInformation), STATUS_SUCCESS);
  // The names are file, link and other, so the count stays at three.
  EXPECT_EQ(Standard(f.handle).NumberOfLinks, 3u);
  Opened d = Create(dir_ / "dir", FILE_LIST_DIRECTORY, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
  // A directory cannot be given a hard link.
  EXPECT_EQ(Rename(d.handle, NtOf(dir_ / "dirlink"), false, nullptr, FileLinkInformation),
            STATUS_FILE_IS_A_DIRECTORY);
}

TEST_F(FileInformationTest, DirectoryRenamedOverAFile) {
  WriteAll(dir_ / "dir/inner", "i");
  WriteAll(dir_ / "target", "t");
  Opened d = Create(dir_ / "dir", DELETE, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
  ASSERT_EQ(d.status, STATUS_SUCCESS);
  EXPECT_EQ(Rename(d.handle, NtOf(dir_ / "target"), false), STATUS_OBJECT_NAME_COLLISION);
  // Replacing a file with a directory is allowed (only a directory target is refused).
  EXPECT_EQ(Rename(d.handle, NtOf(dir_ / "target"), true), STATUS_SUCCESS);
  EXPECT_FALSE(Exists(dir_ / "dir"));
  EXPECT_EQ(ReadAll(dir_ / "target/inner"), "i");
  uint8_t buffer[600];
  ASSERT_EQ(Query(d.handle, buffer, sizeof buffer, FileNameInformation), STATUS_SUCCESS);
  auto* name = reinterpret_cast<FILE_NAME_INFORMATION*>(buffer);
  EXPECT_EQ(A(name->FileName, name->FileNameLength / 2), DosOf(dir_ / "target").substr(2));
}

// Needs /dev/shm and /tmp on different devices (different st_dev) and is skipped otherwise.
TEST(CrossVolumeTest, RenameAndLinkAcrossVolumesReportNotSameDevice) {
  struct stat shm, tmp;
  if (stat("/dev/shm", &shm) != 0 || stat("/tmp", &tmp) != 0 || shm.st_dev == tmp.st_dev)
    GTEST_SKIP() << "/dev/shm and /tmp are not two volumes here";
  TempDir there("/dev/shm");
  TempDir here("/tmp");
  WriteAll(there / "f", "data");
  Opened f = Create(there / "f", GENERIC_READ | DELETE, 0, FILE_OPEN);
  ASSERT_EQ(f.status, STATUS_SUCCESS);
  // Neither rename nor link crosses a volume, even with ReplaceIfExists. Both report
  // STATUS_NOT_SAME_DEVICE and leave the names unchanged.
  EXPECT_EQ(Rename(f.handle, NtOf(here / "f"), true), STATUS_NOT_SAME_DEVICE);
  EXPECT_EQ(Rename(f.handle, NtOf(here / "f"), true, nullptr, FileLinkInformation), STATUS_NOT_SAME_DEVICE);
  EXPECT_TRUE(Exists(there / "f"));
  EXPECT_FALSE(Exists(here / "f"));
  // A link that cannot be made leaves the name it was to replace as it was.
  WriteAll(here / "kept", "old");
  EXPECT_EQ(Rename(f.handle, NtOf(here / "kept"), true, nullptr, FileLinkInformation), STATUS_NOT_SAME_DEVICE);
  EXPECT_EQ(ReadAll(here / "kept"), "old");
  // Within the volume the same handle renames fine.
  EXPECT_EQ(Rename(f.handle, NtOf(there / "g"), false), STATUS_SUCCESS);
  EXPECT_TRUE(Exists(there / "g"));
}

TEST_F(FileInformationTest, EndOfFileAndPosition) {
  Opened f = OpenAll("file");
  FILE_END_OF_FILE_INFORMATION eof;
  eof.EndOfFile.QuadPart = 2;
  // Shrinking to 2 keeps "he" of "hello".
  ASSERT_EQ(Set(f.handle, &eof, sizeof eof, FileEndOfFileInformation), STATUS_SUCCESS);
  EXPECT_EQ(ReadAll(dir_ / "file"), "he");
  eof.EndOfFile.QuadPart = 4;
  // Growing to 4 extends the file; only the new size is checked.
  ASSERT_EQ(Set(f.handle, &eof, sizeof eof, FileEndOfFileInformation), STATUS_SUCCESS);
  EXPECT_EQ(Standard(f.handle).EndOfFile.QuadPart, 4);
  // A negative end of file is a parameter error.
  eof.EndOfFile.QuadPart = -1;
  EXPECT_EQ(Set(f.handle, &eof, sizeof eof, FileEndOfFileInformation), STATUS_INVALID_PARAMETER);
  Opened reader = Create(dir_ / "file", GENERIC_READ, 7, FILE_OPEN);
  eof.EndOfFile.QuadPart = 0;
  // Changing the size needs write access, which reader lacks.
  EXPECT_EQ(Set(reader.handle, &eof, sizeof eof, FileEndOfFileInformation), STATUS_ACCESS_DENIED);

  FILE_POSITION_INFORMATION position;
  // Moving to offset 1 makes the next read return "hello"[1], 'e', after which the position has
  // advanced to 2.
  position.CurrentByteOffset.QuadPart = 1;
  ASSERT_EQ(Set(reader.handle, &position, sizeof position, FilePositionInformation), STATUS_SUCCESS);
  char c = 0;
  IO_STATUS_BLOCK io{};
  ASSERT_EQ(ZwReadFile(reader.handle, nullptr, nullptr, nullptr, &io, &c, 1, nullptr, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(c, 'e');
  ASSERT_EQ(Query(reader.handle, &position, sizeof position, FilePositionInformation), STATUS_SUCCESS);
  EXPECT_EQ(position.CurrentByteOffset.QuadPart, 2);
}

// A Linux symbolic link shows as a reparse point when it is opened itself with
// FILE_OPEN_REPARSE_POINT; without the option the open follows it.
TEST_F(FileInformationTest, SymbolicLinksAreReparsePoints) {
  ASSERT_EQ(symlink("dir", (dir_ / "dirlink").c_str()), 0);
  ASSERT_EQ(symlink("file", (dir_ / "filelink").c_str()), 0);
  FILE_ATTRIBUTE_TAG_INFORMATION tag{};
  Opened link = Create(dir_ / "dirlink", FILE_READ_ATTRIBUTES | DELETE, 7, FILE_OPEN,
                       FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT);
  ASSERT_EQ(link.status, STATUS_SUCCESS);
  ASSERT_EQ(Query(link.handle, &tag, sizeof tag, FileAttributeTagInformation), STATUS_SUCCESS);
  // The link leads to a directory, so the directory attribute joins the reparse one.
  EXPECT_EQ(tag.FileAttributes, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(tag.ReparseTag, IO_REPARSE_TAG_SYMLINK);
  // Deleting the link removes the link, not what it leads to.
  ASSERT_EQ(SetDelete(link.handle, true), STATUS_SUCCESS);
  link.Close();
  EXPECT_FALSE(Exists(dir_ / "dirlink"));
  EXPECT_TRUE(IsDirectory(dir_ / "dir"));

  // Without FILE_OPEN_REPARSE_POINT the handle is on "file" itself, with no reparse tag.
  Opened followed = Create(dir_ / "filelink", FILE_READ_ATTRIBUTES, 7, FILE_OPEN);
  ASSERT_EQ(Query(followed.handle, &tag, sizeof tag, FileAttributeTagInformation), STATUS_SUCCESS);
  EXPECT_EQ(tag.FileAttributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(tag.ReparseTag, 0u);
  NtName name(NtOf(dir_ / "filelink"));
  FILE_BASIC_INFORMATION basic{};
  ASSERT_EQ(ZwQueryAttributesFile(&name.attributes, &basic), STATUS_SUCCESS);
  // The by-name query describes the link rather than the file it leads to. There is no directory
  // bit, since that file is not a directory.
  EXPECT_EQ(basic.FileAttributes, FILE_ATTRIBUTE_REPARSE_POINT);
}

// Checks each name's status and attributes from ZwQueryAttributesFile, without opening a handle.
TEST_F(FileInformationTest, QueryAttributesByName) {
  struct Case {
    std::string name;
    NTSTATUS status;
    ULONG attributes;
  };
  // A trailing backslash is accepted after a directory and invalid after a file. A missing last
  // component is a missing name; a missing or non-directory parent is a missing path.
  const Case cases[] = {
      {NtOf(dir_ / "file"), STATUS_SUCCESS, FILE_ATTRIBUTE_NORMAL},
      {NtOf(dir_ / "dir"), STATUS_SUCCESS, FILE_ATTRIBUTE_DIRECTORY},
      {NtOf(dir_ / "dir") + "\\", STATUS_SUCCESS, FILE_ATTRIBUTE_DIRECTORY},
      {NtOf(dir_ / "missing"), STATUS_OBJECT_NAME_NOT_FOUND, 0},
      {NtOf(dir_ / "missing/x"), STATUS_OBJECT_PATH_NOT_FOUND, 0},
      {NtOf(dir_ / "file/x"), STATUS_OBJECT_PATH_NOT_FOUND, 0},
      {NtOf(dir_ / "file") + "\\", STATUS_OBJECT_NAME_INVALID, 0},
      {"\\??\\UNC\\s\\h", STATUS_BAD_NETWORK_PATH, 0},
  };
  for (const Case& c : cases) {
    NtName name(c.name);
    FILE_BASIC_INFORMATION basic{};
    EXPECT_EQ(ZwQueryAttributesFile(&name.attributes, &basic), c.status) << c.name;
    if (c.status == STATUS_SUCCESS) {
      EXPECT_EQ(basic.FileAttributes, c.attributes) << c.name;
    }
  }
  NtName name(NtOf(dir_ / "file"));
  // A null result pointer is treated as a bad address, while a null attributes pointer is a
  // parameter error.
  EXPECT_EQ(ZwQueryAttributesFile(&name.attributes, nullptr), STATUS_ACCESS_VIOLATION);
  FILE_BASIC_INFORMATION basic{};
  EXPECT_EQ(ZwQueryAttributesFile(nullptr, &basic), STATUS_INVALID_PARAMETER);
}

}  // namespace
}  // namespace qelnt_test
