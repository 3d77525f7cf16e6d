// ZwCreateFile/ZwOpenFile/ZwClose of the NT stand-in: every disposition against missing files,
// files and directories, sharing between handles, delete-on-close, read-only files and the
// statuses of malformed names.
#include <gtest/gtest.h>

#include "nt_test_util.h"
#include "platform/nt_file.h"
#include "platform/nt_status.h"

namespace qelnt_test {
namespace {

constexpr ACCESS_MASK kRead = GENERIC_READ;
constexpr ACCESS_MASK kWrite = GENERIC_WRITE;
constexpr ACCESS_MASK kReadWrite = GENERIC_READ | GENERIC_WRITE;

class FileCreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path would turn every name built from dir_ into a relative one, so the test stops
    // before creating anything.
    ASSERT_FALSE(dir_.path().empty());
    WriteAll(dir_ / "file", "hello");
    ASSERT_EQ(mkdir((dir_ / "dir").c_str(), 0777), 0);
  }
  TempDir dir_;
};

// Table-driven check of each create disposition against a missing name, the file, the directory
// and paths through a missing or non-directory parent. It records the status, the Information
// value on success, and what is left on disk afterwards.
TEST_F(FileCreateTest, DispositionsAgainstMissingFileAndDirectory) {
  enum State { kMissing, kFile, kDir, kGone };
  struct Case {
    const char* target;
    ULONG disposition;
    ULONG options;
    NTSTATUS status;
    ULONG information;
    State after;
    int sizeAfter;  // for files; -1: not checked
  };
  const ULONG sync = FILE_SYNCHRONOUS_IO_NONALERT;
  // dir and nondir add FILE_DIRECTORY_FILE or FILE_NON_DIRECTORY_FILE to the synchronous option.
  // Every row keeps FILE_SYNCHRONOUS_IO_NONALERT, so only the disposition and the kind of object
  // vary.
  const ULONG dir = FILE_DIRECTORY_FILE | sync, nondir = FILE_NON_DIRECTORY_FILE | sync;
  // A directory can be created only by FILE_CREATE or FILE_OPEN_IF, so FILE_OVERWRITE_IF with the
  // directory option is a parameter error. Asking for directory and non-directory at once is
  // refused too. Creating, overwriting or superseding over the existing directory collides. A name
  // under "file" fails as a missing path, not a missing name. Disposition 6 lies past
  // FILE_OVERWRITE_IF (5), the last one, and is refused, leaving the five bytes.
  const Case cases[] = {
      {"missing", FILE_SUPERSEDE, sync, STATUS_SUCCESS, FILE_CREATED, kFile, 0},
      {"missing", FILE_OPEN, sync, STATUS_OBJECT_NAME_NOT_FOUND, 0, kMissing, -1},
      {"missing", FILE_CREATE, sync, STATUS_SUCCESS, FILE_CREATED, kFile, 0},
      {"missing", FILE_OPEN_IF, sync, STATUS_SUCCESS, FILE_CREATED, kFile, 0},
      {"missing", FILE_OVERWRITE, sync, STATUS_OBJECT_NAME_NOT_FOUND, 0, kMissing, -1},
      {"missing", FILE_OVERWRITE_IF, sync, STATUS_SUCCESS, FILE_CREATED, kFile, 0},
      {"missing", FILE_CREATE, dir, STATUS_SUCCESS, FILE_CREATED, kDir, -1},
      {"missing", FILE_OPEN_IF, dir, STATUS_SUCCESS, FILE_CREATED, kDir, -1},
      {"missing", FILE_OVERWRITE_IF, dir, STATUS_INVALID_PARAMETER, 0, kMissing, -1},
      {"missing", FILE_OPEN, dir | FILE_NON_DIRECTORY_FILE, STATUS_INVALID_PARAMETER, 0, kMissing, -1},
      {"file", FILE_SUPERSEDE, sync, STATUS_SUCCESS, FILE_SUPERSEDED, kFile, 0},
      {"file", FILE_OPEN, sync, STATUS_SUCCESS, FILE_OPENED, kFile, 5},
      {"file", FILE_CREATE, sync, STATUS_OBJECT_NAME_COLLISION, 0, kFile, 5},
      {"file", FILE_OPEN_IF, sync, STATUS_SUCCESS, FILE_OPENED, kFile, 5},
      {"file", FILE_OVERWRITE, sync, STATUS_SUCCESS, FILE_OVERWRITTEN, kFile, 0},
      {"file", FILE_OVERWRITE_IF, sync, STATUS_SUCCESS, FILE_OVERWRITTEN, kFile, 0},
      {"file", FILE_OPEN, dir, STATUS_NOT_A_DIRECTORY, 0, kFile, 5},
      {"file", FILE_OPEN_IF, dir, STATUS_NOT_A_DIRECTORY, 0, kFile, 5},
      {"file", FILE_OPEN, nondir, STATUS_SUCCESS, FILE_OPENED, kFile, 5},
      {"dir", FILE_OPEN, sync, STATUS_SUCCESS, FILE_OPENED, kDir, -1},
      {"dir", FILE_OPEN, dir, STATUS_SUCCESS, FILE_OPENED, kDir, -1},
      {"dir", FILE_OPEN, nondir, STATUS_FILE_IS_A_DIRECTORY, 0, kDir, -1},
      {"dir", FILE_CREATE, dir, STATUS_OBJECT_NAME_COLLISION, 0, kDir, -1},
      {"dir", FILE_CREATE, sync, STATUS_OBJECT_NAME_COLLISION, 0, kDir, -1},
      {"dir", FILE_OVERWRITE_IF, sync, STATUS_OBJECT_NAME_COLLISION, 0, kDir, -1},
      {"dir", FILE_SUPERSEDE, sync, STATUS_OBJECT_NAME_COLLISION, 0, kDir, -1},
      {"nodir/x", FILE_OPEN, sync, STATUS_OBJECT_PATH_NOT_FOUND, 0, kMissing, -1},
      {"nodir/x", FILE_CREATE, sync, STATUS_OBJECT_PATH_NOT_FOUND, 0, kMissing, -1},
      {"nodir/x", FILE_CREATE, dir, STATUS_OBJECT_PATH_NOT_FOUND, 0, kMissing, -1},
      {"file/x", FILE_OPEN, sync, STATUS_OBJECT_PATH_NOT_FOUND, 0, kMissing, -1},
      {"file/x", FILE_OPEN_IF, sync, STATUS_OBJECT_PATH_NOT_FOUND, 0, kMissing, -1},
      {"file", 6, sync, STATUS_INVALID_PARAMETER, 0, kFile, 5},
  };
  for (const Case& c : cases) {
    // Each row gets its own directory, because successful rows create, truncate or supersede the
    // very entries the next row expects to find intact.
    TempDir root;
    WriteAll(root / "file", "hello");
    ASSERT_EQ(mkdir((root / "dir").c_str(), 0777), 0);
    std::string path = root / c.target;
    // The trace prints the disposition and options as decimal numbers, so a failing row can be
    // found in the table.
    SCOPED_TRACE(std::string(c.target) + " disposition " + std::to_string(c.disposition) +
                 " options " + std::to_string(c.options));
    // Share mode 0 is enough because no other handle is open in the fresh directory.
    Opened opened = Create(path, kReadWrite, 0, c.disposition, c.options);
    EXPECT_EQ(opened.status, c.status);
    // The handle and the Information value (FILE_CREATED, FILE_OPENED, FILE_OVERWRITTEN or
    // FILE_SUPERSEDED) are only meaningful on success, so failing rows check the status alone.
    if (c.status == STATUS_SUCCESS) {
      EXPECT_NE(opened.handle, nullptr);
      EXPECT_EQ(opened.information, c.information);
    }
    // Closing comes before the checks of what is left on disk, so they see the name with no handle
    // of the test still open on it.
    opened.Close();
    switch (c.after) {
      case kMissing: EXPECT_FALSE(Exists(path)); break;
      case kFile: EXPECT_TRUE(Exists(path) && !IsDirectory(path)); break;
      case kDir: EXPECT_TRUE(IsDirectory(path)); break;
      case kGone: break;
    }
    // Sizes trace the content: 5 means "hello" was kept, and 0 means the file was created empty or
    // truncated. Rows with -1 skip the check.
    if (c.sizeAfter >= 0) {
      EXPECT_EQ(ReadAll(path).size(), static_cast<size_t>(c.sizeAfter));
    }
  }
}

// Opens the same file twice and checks the sharing rule both ways. Each new access must be allowed
// by the share mode of the handle already open, and the new share mode must allow the access that
// handle already holds.
TEST_F(FileCreateTest, SharingPairs) {
  struct Case {
    ACCESS_MASK firstAccess;
    ULONG firstShare;
    ACCESS_MASK secondAccess;
    ULONG secondShare;
    NTSTATUS expected;
  };
  const ULONG r = FILE_SHARE_READ, w = FILE_SHARE_WRITE, d = FILE_SHARE_DELETE;
  // r, w and d are the three FILE_SHARE bits. Deletion is shared like reading and writing: the
  // rows whose first handle leaves out d refuse a second DELETE open. The row whose first handle
  // shares d succeeds, because the second still shares the first's reading. FILE_READ_ATTRIBUTES
  // alone takes part in no sharing check, in either order.
  const Case cases[] = {
      {kRead, r, kRead, r, STATUS_SUCCESS},
      {kRead, r, kWrite, r | w, STATUS_SHARING_VIOLATION},  // the first does not share writing
      {kRead, r | w, kWrite, w, STATUS_SHARING_VIOLATION},  // the second does not share reading
      {kRead, r | w, kWrite, r | w, STATUS_SUCCESS},
      {kReadWrite, 0, FILE_READ_ATTRIBUTES, 0, STATUS_SUCCESS},  // attributes need no sharing
      {kReadWrite, 0, kRead, r | w | d, STATUS_SHARING_VIOLATION},
      {kRead, r, DELETE, r | w | d, STATUS_SHARING_VIOLATION},
      {kRead, r | d, DELETE, r, STATUS_SUCCESS},
      {DELETE, r | w, DELETE, r | w | d, STATUS_SHARING_VIOLATION},
      {FILE_READ_ATTRIBUTES, 0, kReadWrite, 0, STATUS_SUCCESS},
      {FILE_APPEND_DATA, r, kRead, r, STATUS_SHARING_VIOLATION},  // appending is writing
  };
  for (const Case& c : cases) {
    // The trace shows the row's index, computed from its address in the array and counted from 0.
    SCOPED_TRACE(std::to_string(&c - cases));
    Opened first = Create(dir_ / "file", c.firstAccess, c.firstShare, FILE_OPEN);
    ASSERT_EQ(first.status, STATUS_SUCCESS);
    Opened second = Create(dir_ / "file", c.secondAccess, c.secondShare, FILE_OPEN);
    EXPECT_EQ(second.status, c.expected);
    // Once the first handle is closed the second open always succeeds.
    first.Close();
    second.Close();
    // With both handles closed nothing remains to conflict, so the same request must succeed. This
    // shows the violation came from the first handle and not from the request itself.
    EXPECT_EQ(Create(dir_ / "file", c.secondAccess, c.secondShare, FILE_OPEN).status, STATUS_SUCCESS);
  }
  // Sharing also holds for directories.
  Opened a = Create(dir_ / "dir", DELETE, FILE_SHARE_READ, FILE_OPEN, FILE_DIRECTORY_FILE);
  ASSERT_EQ(a.status, STATUS_SUCCESS);
  // The first handle holds DELETE and shares only reading. The second asks for FILE_LIST_DIRECTORY
  // but does not share delete, which the first already holds, so it is refused just as on a file.
  EXPECT_EQ(Create(dir_ / "dir", FILE_LIST_DIRECTORY, FILE_SHARE_READ, FILE_OPEN, FILE_DIRECTORY_FILE).status,
            STATUS_SHARING_VIOLATION);
}

TEST_F(FileCreateTest, TruncatingOpensCountAsWritingForSharing) {
  // Overwrite and supersede write the file whatever access they ask for: a handle that does
  // not share writing must keep its data.
  struct Case {
    ULONG firstShare;
    ULONG disposition;
    NTSTATUS expected;
  };
  const ULONG r = FILE_SHARE_READ, w = FILE_SHARE_WRITE;
  const Case cases[] = {
      {r, FILE_OPEN, STATUS_SUCCESS},
      {r, FILE_OVERWRITE, STATUS_SHARING_VIOLATION},
      {r, FILE_OVERWRITE_IF, STATUS_SHARING_VIOLATION},
      {r, FILE_SUPERSEDE, STATUS_SHARING_VIOLATION},
      {r | w, FILE_OVERWRITE, STATUS_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    // Restores the five bytes each round, because a successful truncating row in the previous
    // round emptied the file.
    WriteAll(dir_ / "file", "hello");
    Opened first = Create(dir_ / "file", kRead, c.firstShare, FILE_OPEN);
    ASSERT_EQ(first.status, STATUS_SUCCESS);
    // The second handle asks only for reading and shares both reading and writing. Any violation
    // therefore comes from the disposition counting as a write against the first handle's share
    // mode.
    Opened second = Create(dir_ / "file", kRead, r | w, c.disposition);
    EXPECT_EQ(second.status, c.expected);
    // Only successful rows other than FILE_OPEN truncate. A refused overwrite leaves "hello" in
    // place: with the first sharing only reading, FILE_SUPERSEDE fails and the content stays five
    // bytes.
    bool truncated = c.expected == STATUS_SUCCESS && c.disposition != FILE_OPEN;
    EXPECT_EQ(ReadAll(dir_ / "file"), truncated ? "" : "hello");
  }
}

// Follows a delete-on-close handle from creation to the removal of its name, for a file, an empty
// directory and a directory that still holds an entry.
TEST_F(FileCreateTest, DeleteOnCloseLifeCycle) {
  std::string path = dir_ / "temp";
  const ULONG doc = FILE_DELETE_ON_CLOSE | FILE_SYNCHRONOUS_IO_NONALERT;
  // Without DELETE access the option is refused.
  EXPECT_EQ(Create(path, kReadWrite, 0, FILE_CREATE, doc).status, STATUS_INVALID_PARAMETER);
  // The refused create left no file behind.
  EXPECT_FALSE(Exists(path));

  // The first handle shares reading and deleting, which lets the plain reader below open the same
  // file while it is held.
  Opened a = Create(path, kReadWrite | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_CREATE, doc);
  ASSERT_EQ(a.status, STATUS_SUCCESS);
  Opened b = Create(path, kRead, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN);
  ASSERT_EQ(b.status, STATUS_SUCCESS);
  a.Close();
  // Closing the delete-on-close handle makes the deletion pending: the name stays while
  // another handle is open, and new opens fail.
  EXPECT_TRUE(Exists(path));
  // Share mode 7 is read, write and delete together, so these opens cannot fail for sharing. The
  // pending deletion alone refuses them, for FILE_OPEN and FILE_OVERWRITE_IF alike.
  EXPECT_EQ(Create(path, kRead, 7, FILE_OPEN).status, STATUS_DELETE_PENDING);
  EXPECT_EQ(Create(path, kRead, 7, FILE_OVERWRITE_IF).status, STATUS_DELETE_PENDING);
  b.Close();
  // Closing the last handle carries out the pending deletion.
  EXPECT_FALSE(Exists(path));

  // A directory goes the same way.
  Opened d = Create(dir_ / "sub", FILE_LIST_DIRECTORY | DELETE, 0, FILE_CREATE,
                    FILE_DIRECTORY_FILE | doc);
  ASSERT_EQ(d.status, STATUS_SUCCESS);
  EXPECT_TRUE(IsDirectory(dir_ / "sub"));
  d.Close();
  // No other handle was open, so this single close removes the empty directory at once.
  EXPECT_FALSE(Exists(dir_ / "sub"));

  // A directory that still holds entries survives its delete-on-close handle and is not left
  // pending deletion for the handles still open on it.
  ASSERT_EQ(mkdir((dir_ / "full").c_str(), 0777), 0);
  WriteAll(dir_ / "full/inner", "x");
  // Opening with delete-on-close is granted on a non-empty directory; the entry "inner" is what
  // makes the close leave it in place.
  Opened full = Create(dir_ / "full", FILE_LIST_DIRECTORY | DELETE, 7, FILE_OPEN,
                       FILE_DIRECTORY_FILE | doc);
  ASSERT_EQ(full.status, STATUS_SUCCESS);
  Opened stays = Create(dir_ / "full", FILE_LIST_DIRECTORY, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
  ASSERT_EQ(stays.status, STATUS_SUCCESS);
  full.Close();
  // A new open succeeding right after the close shows that no deletion was left pending on the
  // directory.
  EXPECT_EQ(Create(dir_ / "full", FILE_LIST_DIRECTORY, 7, FILE_OPEN, FILE_DIRECTORY_FILE).status,
            STATUS_SUCCESS);
  stays.Close();
  // The entry inside survives, so the directory was not emptied either.
  EXPECT_TRUE(Exists(dir_ / "full/inner"));
}

TEST_F(FileCreateTest, ReadOnlyAttributeRefusesWriteAndDelete) {
  std::string path = dir_ / "ro";
  // Creating with FILE_ATTRIBUTE_READONLY is itself allowed even with write access requested; the
  // attribute governs the opens that follow.
  Opened created = Create(path, kReadWrite, 0, FILE_CREATE, FILE_SYNCHRONOUS_IO_NONALERT,
                          FILE_ATTRIBUTE_READONLY);
  ASSERT_EQ(created.status, STATUS_SUCCESS);
  created.Close();
  // Every way of writing is refused: write access, append access, and FILE_OVERWRITE and
  // FILE_SUPERSEDE even though they ask only for reading.
  EXPECT_EQ(Create(path, kWrite, 0, FILE_OPEN).status, STATUS_ACCESS_DENIED);
  EXPECT_EQ(Create(path, FILE_APPEND_DATA, 0, FILE_OPEN).status, STATUS_ACCESS_DENIED);
  EXPECT_EQ(Create(path, kRead, 0, FILE_OVERWRITE).status, STATUS_ACCESS_DENIED);
  EXPECT_EQ(Create(path, kRead, 0, FILE_SUPERSEDE).status, STATUS_ACCESS_DENIED);
  // Delete-on-close on a read-only file gets its own status, STATUS_CANNOT_DELETE, rather than
  // access denied.
  EXPECT_EQ(Create(path, DELETE, 0, FILE_OPEN, FILE_DELETE_ON_CLOSE).status, STATUS_CANNOT_DELETE);
  // DELETE and FILE_WRITE_ATTRIBUTES access are still granted. Read-only blocks deleting and data
  // writes, not these rights, which are what clearing the attribute needs.
  EXPECT_EQ(Create(path, kRead | FILE_WRITE_ATTRIBUTES | DELETE, 0, FILE_OPEN).status, STATUS_SUCCESS);
  EXPECT_TRUE(Exists(path));
}

TEST_F(FileCreateTest, NewNamesRefuseContradictoryAttributes) {
  const ULONG sync = FILE_SYNCHRONOUS_IO_NONALERT;
  // A read-only file that its own handle would delete, and a temporary directory.
  EXPECT_EQ(Create(dir_ / "ro", kReadWrite | DELETE, 0, FILE_CREATE, sync | FILE_DELETE_ON_CLOSE,
                   FILE_ATTRIBUTE_READONLY).status,
            STATUS_CANNOT_DELETE);
  EXPECT_EQ(Create(dir_ / "tmpdir", FILE_LIST_DIRECTORY, 0, FILE_CREATE, sync | FILE_DIRECTORY_FILE,
                   FILE_ATTRIBUTE_TEMPORARY).status,
            STATUS_INVALID_PARAMETER);
  // Neither refused create leaves a name behind, so these checks come before anything is made.
  EXPECT_FALSE(Exists(dir_ / "ro"));
  EXPECT_FALSE(Exists(dir_ / "tmpdir"));
}

TEST_F(FileCreateTest, ReplacingHiddenFileMustKeepHidden) {
  std::string path = dir_ / "hidden";
  ASSERT_EQ(Create(path, kWrite, 0, FILE_CREATE, FILE_SYNCHRONOUS_IO_NONALERT, FILE_ATTRIBUTE_HIDDEN).status,
            STATUS_SUCCESS);
  // The new attributes leave out HIDDEN, so the overwrite of a hidden file is refused.
  EXPECT_EQ(Create(path, kWrite, 0, FILE_OVERWRITE_IF, FILE_SYNCHRONOUS_IO_NONALERT,
                   FILE_ATTRIBUTE_NORMAL).status,
            STATUS_ACCESS_DENIED);
  EXPECT_EQ(Create(path, kWrite, 0, FILE_OVERWRITE_IF, FILE_SYNCHRONOUS_IO_NONALERT,
                   FILE_ATTRIBUTE_HIDDEN).status,
            STATUS_SUCCESS);
}

TEST_F(FileCreateTest, ArgumentChecks) {
  std::string file = dir_ / "file";
  // Synchronous I/O needs SYNCHRONIZE; the helper adds it, so call directly.
  EXPECT_EQ(CreateNt(NtOf(file), GENERIC_READ, 0, FILE_OPEN, FILE_SYNCHRONOUS_IO_NONALERT).status,
            STATUS_INVALID_PARAMETER);
  // The two synchronous options exclude each other.
  EXPECT_EQ(Create(file, kRead, 0, FILE_OPEN, FILE_SYNCHRONOUS_IO_ALERT | FILE_SYNCHRONOUS_IO_NONALERT).status,
            STATUS_INVALID_PARAMETER);
  // 8 lies outside the three share bits, which add up to 7.
  EXPECT_EQ(Create(file, kRead, 8, FILE_OPEN).status, STATUS_INVALID_PARAMETER);
  // An option bit outside those the call accepts fails the whole call with
  // STATUS_INVALID_PARAMETER.
  EXPECT_EQ(Create(file, kRead, 0, FILE_OPEN, 0x01000000).status, STATUS_INVALID_PARAMETER);
  // ACCESS_SYSTEM_SECURITY requires a privilege, and lacking it has its own status.
  EXPECT_EQ(Create(file, kRead | ACCESS_SYSTEM_SECURITY, 0, FILE_OPEN).status, STATUS_PRIVILEGE_NOT_HELD);

  // From here ZwCreateFile and ZwOpenFile are called directly, so that each pointer argument can
  // be passed as null one at a time.
  NtName name(NtOf(file));
  HANDLE handle = nullptr;
  IO_STATUS_BLOCK io{};
  // A null handle pointer or IO_STATUS_BLOCK pointer is reported as STATUS_ACCESS_VIOLATION, as
  // for a bad address. Null object attributes are a parameter error instead.
  EXPECT_EQ(ZwCreateFile(nullptr, kRead, &name.attributes, &io, nullptr, 0, 0, FILE_OPEN, 0, nullptr, 0),
            STATUS_ACCESS_VIOLATION);
  EXPECT_EQ(ZwCreateFile(&handle, kRead, &name.attributes, nullptr, nullptr, 0, 0, FILE_OPEN, 0, nullptr, 0),
            STATUS_ACCESS_VIOLATION);
  EXPECT_EQ(ZwCreateFile(&handle, kRead, nullptr, &io, nullptr, 0, 0, FILE_OPEN, 0, nullptr, 0),
            STATUS_INVALID_PARAMETER);
  // Any extended-attribute buffer, even eight zero bytes, is refused with
  // STATUS_EAS_NOT_SUPPORTED.
  char ea[8] = {};
  EXPECT_EQ(ZwCreateFile(&handle, kRead, &name.attributes, &io, nullptr, 0, 0, FILE_OPEN, 0, ea, 8),
            STATUS_EAS_NOT_SUPPORTED);
  OBJECT_ATTRIBUTES shortRecord = name.attributes;
  // 20 is below sizeof(OBJECT_ATTRIBUTES) on any target, so the record's Length field is checked,
  // here through ZwOpenFile.
  shortRecord.Length = 20;
  EXPECT_EQ(ZwOpenFile(&handle, kRead, &shortRecord, &io, 0, 0), STATUS_INVALID_PARAMETER);
}

// Feeds raw NT names to the create path and checks the status each kind of bad name gets, then
// corrupts the counted string itself.
TEST_F(FileCreateTest, MalformedNames) {
  std::string base = NtOf(dir_.path());
  struct Case {
    std::string name;
    NTSTATUS expected;
  };
  // These are all invalid names: dot and dot-dot components, an empty component, wildcards, a
  // stream colon, a forward slash and a 256-character component. A trailing backslash is refused
  // on "file" but accepted on "dir", and a relative name with no root handle is a syntax error.
  // The last row reaches "file" through \DosDevices, with "c:" in place of the first two
  // characters of DosOf's result.
  const Case cases[] = {
      {base + "\\a\\..\\file", STATUS_OBJECT_NAME_INVALID},
      {base + "\\.\\file", STATUS_OBJECT_NAME_INVALID},
      {base + "\\\\file", STATUS_OBJECT_NAME_INVALID},
      {base + "\\fi*le", STATUS_OBJECT_NAME_INVALID},
      {base + "\\fi?le", STATUS_OBJECT_NAME_INVALID},
      {base + "\\file:stream", STATUS_OBJECT_NAME_INVALID},
      {base + "\\a/b", STATUS_OBJECT_NAME_INVALID},
      {base + "\\file\\", STATUS_OBJECT_NAME_INVALID},  // a trailing "\" names a directory
      {base + "\\" + std::string(256, 'n'), STATUS_OBJECT_NAME_INVALID},
      {"", STATUS_OBJECT_NAME_INVALID},
      {"relative\\name", STATUS_OBJECT_PATH_SYNTAX_BAD},
      {"\\??\\UNC\\server\\share\\x", STATUS_BAD_NETWORK_PATH},
      {"\\??\\Q:\\x", STATUS_OBJECT_PATH_NOT_FOUND},  // no drive Q:
      {"\\??\\CON", STATUS_OBJECT_NAME_NOT_FOUND},
      {"\\Device\\Nothing", STATUS_OBJECT_NAME_NOT_FOUND},
      {"\\NoSuchDirectory\\x", STATUS_OBJECT_PATH_NOT_FOUND},
      {base + "\\dir\\", STATUS_SUCCESS},
      {"\\??\\NUL", STATUS_SUCCESS},
      {"\\Device\\Null", STATUS_SUCCESS},
      {"\\??\\C:\\", STATUS_SUCCESS},
      {"\\DosDevices\\c:" + DosOf(dir_.path()).substr(2) + "\\file", STATUS_SUCCESS},
  };
  for (const Case& c : cases) {
    // SYNCHRONIZE is passed by hand with the synchronous option, and share 7 keeps sharing out of
    // the result.
    Opened opened = CreateNt(c.name, GENERIC_READ | SYNCHRONIZE, 7, FILE_OPEN, FILE_SYNCHRONOUS_IO_NONALERT);
    EXPECT_EQ(opened.status, c.expected) << c.name;
  }

  // Counted strings that lie about their lengths, a NUL inside the name, a lone surrogate.
  NtName name(base + "\\file");
  HANDLE handle = nullptr;
  IO_STATUS_BLOCK io{};
  name.string.Length = 5;  // odd
  // A byte count must hold whole UTF-16 units, so an odd Length makes an invalid name.
  EXPECT_EQ(ZwOpenFile(&handle, GENERIC_READ, &name.attributes, &io, 7, 0), STATUS_OBJECT_NAME_INVALID);
  // A Length beyond MaximumLength claims more text than the buffer holds.
  name.string.Length = static_cast<USHORT>(name.string.MaximumLength + 2);
  EXPECT_EQ(ZwOpenFile(&handle, GENERIC_READ, &name.attributes, &io, 7, 0), STATUS_OBJECT_NAME_INVALID);
  name.string.Length = 8;
  // A non-zero Length with no buffer is reported as a bad address, not as a bad name.
  name.string.Buffer = nullptr;
  EXPECT_EQ(ZwOpenFile(&handle, GENERIC_READ, &name.attributes, &io, 7, 0), STATUS_ACCESS_VIOLATION);
  // A NUL unit inside the counted name is refused, even though the count covers it.
  NtName withNul(base + "\\fi" + std::string(1, '\0') + "le");
  EXPECT_EQ(ZwOpenFile(&handle, GENERIC_READ, &withNul.attributes, &io, 7, 0), STATUS_OBJECT_NAME_INVALID);
  NtName surrogate(base + "\\x");
  // A high surrogate with no low surrogate after it replaces the final "x", so the name is not
  // valid UTF-16.
  surrogate.text.back() = 0xD800;
  EXPECT_EQ(ZwOpenFile(&handle, GENERIC_READ, &surrogate.attributes, &io, 7, 0), STATUS_OBJECT_NAME_INVALID);
  // With no ObjectName at all the status is STATUS_OBJECT_NAME_INVALID, unlike a null attributes
  // pointer, which is a parameter error.
  name.attributes.ObjectName = nullptr;
  EXPECT_EQ(ZwOpenFile(&handle, GENERIC_READ, &name.attributes, &io, 7, 0), STATUS_OBJECT_NAME_INVALID);
}

// Plain and nested names resolve against a directory handle given as RootDirectory. A leading
// backslash, a file handle as root and a handle value never returned are each refused.
TEST_F(FileCreateTest, NamesRelativeToADirectoryHandle) {
  Opened directory = Create(dir_.path(), FILE_LIST_DIRECTORY, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
  ASSERT_EQ(directory.status, STATUS_SUCCESS);
  Opened file = CreateNt("file", GENERIC_READ, 7, FILE_OPEN, 0, 0, directory.handle);
  EXPECT_EQ(file.status, STATUS_SUCCESS);
  Opened created = CreateNt("dir\\new", GENERIC_WRITE, 0, FILE_CREATE, 0, 0, directory.handle);
  EXPECT_EQ(created.status, STATUS_SUCCESS);
  EXPECT_TRUE(Exists(dir_ / "dir/new"));
  // With a root handle the name must be relative, so a leading backslash is a syntax error.
  EXPECT_EQ(CreateNt("\\file", GENERIC_READ, 7, FILE_OPEN, 0, 0, directory.handle).status,
            STATUS_OBJECT_PATH_SYNTAX_BAD);
  // A file handle as root fails as a missing path, the same status as a name under "file" in the
  // disposition table.
  EXPECT_EQ(CreateNt("x", GENERIC_READ, 7, FILE_OPEN, 0, 0, file.handle).status,
            STATUS_OBJECT_PATH_NOT_FOUND);
  // 0x7777 was never returned by a create, so it is refused as a handle.
  EXPECT_EQ(CreateNt("file", GENERIC_READ, 7, FILE_OPEN, 0, 0, reinterpret_cast<HANDLE>(0x7777)).status,
            STATUS_INVALID_HANDLE);
}

// Names match without regard to case while OBJ_CASE_INSENSITIVE is set in the record's Attributes,
// as the NtName record has it by default.
TEST_F(FileCreateTest, CaseInsensitiveNamesFindExistingEntries) {
  ASSERT_EQ(mkdir((dir_ / "Sub").c_str(), 0777), 0);
  WriteAll(dir_ / "Sub/Mixed.Txt", "m");
  std::string upper = NtOf(dir_.path()) + "\\SUB\\MIXED.TXT";
  Opened found = CreateNt(upper, GENERIC_READ, 7, FILE_OPEN, 0);
  EXPECT_EQ(found.status, STATUS_SUCCESS);
  // FILE_CREATE under another case collides with the existing Mixed.Txt rather than making a
  // second entry.
  EXPECT_EQ(CreateNt(NtOf(dir_.path()) + "\\sub\\mixed.txt", GENERIC_READ, 7, FILE_CREATE, 0).status,
            STATUS_OBJECT_NAME_COLLISION);
  // A new name keeps its case; the directory is the existing one.
  EXPECT_EQ(CreateNt(NtOf(dir_.path()) + "\\SUB\\New.Txt", GENERIC_WRITE, 0, FILE_CREATE, 0).status,
            STATUS_SUCCESS);
  // The new entry lands in the existing "Sub", keeping the case given for New.Txt.
  EXPECT_TRUE(Exists(dir_ / "Sub/New.Txt"));
  // Without OBJ_CASE_INSENSITIVE names are exact.
  NtName exact(upper);
  exact.attributes.Attributes = 0;
  HANDLE h;
  IO_STATUS_BLOCK io{};
  // With exact matching "SUB" is not found, so the lookup fails at the directory component and
  // reports a missing path rather than a missing name.
  EXPECT_EQ(ZwOpenFile(&h, GENERIC_READ, &exact.attributes, &io, 7, 0), STATUS_OBJECT_PATH_NOT_FOUND);
}

// Each listed handle value must be refused by every handle-taking call, not just by ZwClose. A
// real handle then closes once and is refused after that.
TEST(HandleTest, InvalidHandlesAreRefused) {
  const HANDLE bad[] = {nullptr, reinterpret_cast<HANDLE>(-1), reinterpret_cast<HANDLE>(-2),
                        reinterpret_cast<HANDLE>(0x101), reinterpret_cast<HANDLE>(0x7FFFFFFC)};
  for (HANDLE h : bad) {
    EXPECT_EQ(ZwClose(h), STATUS_INVALID_HANDLE);
    EXPECT_EQ(ZwWaitForSingleObject(h, 0, nullptr), STATUS_INVALID_HANDLE);
    IO_STATUS_BLOCK io{};
    char buffer[4];
    EXPECT_EQ(ZwReadFile(h, nullptr, nullptr, nullptr, &io, buffer, 4, nullptr, nullptr), STATUS_INVALID_HANDLE);
    EXPECT_EQ(ZwWriteFile(h, nullptr, nullptr, nullptr, &io, buffer, 4, nullptr, nullptr), STATUS_INVALID_HANDLE);
    EXPECT_EQ(ZwFlushBuffersFile(h, &io), STATUS_INVALID_HANDLE);
  }
  TempDir dir;
  Opened opened = Create(dir / "x", GENERIC_WRITE, 0, FILE_CREATE);
  ASSERT_EQ(opened.status, STATUS_SUCCESS);
  // The wait passes no timeout, so it returns only because the file handle is signalled.
  EXPECT_EQ(ZwWaitForSingleObject(opened.handle, 0, nullptr), STATUS_SUCCESS);
  HANDLE h = opened.handle;
  // The handle is taken out of opened, so the ZwClose calls below are the only closes made through
  // it.
  opened.handle = nullptr;
  EXPECT_EQ(ZwClose(h), STATUS_SUCCESS);
  EXPECT_EQ(ZwClose(h), STATUS_INVALID_HANDLE);  // closed handles stay invalid
}

}  // namespace
}  // namespace qelnt_test
