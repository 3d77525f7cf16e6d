// DOS path rules of the NT stand-in: full paths, device names, DOS-to-NT conversion and the
// counted-string helpers, each as a table of inputs and what Windows documents for them.
#include <gtest/gtest.h>

#include <cstring>

#include "nt_test_util.h"
#include "platform/nt_heap.h"
#include "platform/nt_kernel32.h"
#include "platform/nt_path.h"
#include "platform/nt_status.h"
#include "platform/nt_test_hooks.h"

namespace qelnt_test {
namespace {

// Replaces "{cwd}" by the DOS form of the working directory the fixture sets.
std::string Expand(std::string text, const std::string& cwd) {
  // Replaces only the first "{cwd}", whose length is 5. No table entry has more than one.
  size_t at = text.find("{cwd}");
  if (at != std::string::npos) text.replace(at, 5, cwd);
  return text;
}

// Member order matters. dir_ is built before cwd_ changes into it. On teardown cwd_ goes back to
// the old directory before dir_ removes the temporary one.
class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp failing leaves the path empty. A failed chdir leaves ok() false.
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_TRUE(cwd_.ok());
  }
  // With no drive mapped, the working directory shows as its path on C:, as DosOf builds it.
  std::string Cwd() const { return DosOf(dir_.path()); }

  TempDir dir_;
  WorkingDirectory cwd_{dir_.path()};
};

std::string FullPath(const std::string& input) {
  WString in = W(input);
  WCHAR buffer[1024];
  // Sizes are in bytes: 1024 WCHARs make 2048. On success the result is the byte length without
  // the terminator.
  ULONG bytes = RtlGetFullPathName_U(in.c_str(), sizeof buffer, buffer, nullptr);
  // A result of at least the buffer size is the size needed, not a path, so it counts as failure
  // like 0 does.
  if (bytes == 0 || bytes >= sizeof buffer) return "<failed>";
  return A(buffer, bytes / 2);
}

TEST_F(PathTest, FullPathTable) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"x", "{cwd}\\x"},
      {"a\\b\\..\\c", "{cwd}\\a\\c"},
      {".\\x\\.", "{cwd}\\x"},
      {".", "{cwd}"},
      {"\\x\\y", "C:\\x\\y"},
      {"/tmp/x", "C:\\tmp\\x"},                    // a Linux path is a rooted path
      {"C:\\a\\..\\..\\b", "C:\\b"},               // ".." stops at the root
      {"c:\\a/b//c\\", "c:\\a\\b\\c\\"},           // separators collapse, trailing one kept
      {"D:x", "D:\\x"},                            // another drive: its root
      {"C:x", "{cwd}\\x"},                         // the current drive: the current directory
      {"C:", "{cwd}"},
      {"\\\\srv\\share\\a\\..\\..\\b", "\\\\srv\\share\\b"},  // ".." stops at the share
      {"//srv/share/x", "\\\\srv\\share\\x"},
      {"\\\\srv", "\\\\srv"},
      {"\\\\?\\C:\\a\\..\\b. ", "\\\\?\\C:\\b. "},  // literal names keep dots and spaces
      {"\\\\?\\C:\\/tmp//x", "\\\\?\\C:\\tmp\\x"},    // a rooted Linux path after the drive root
      {"\\\\.\\C:\\a\\..\\b", "\\\\.\\C:\\b"},
      {"\\\\.\\C:\\..\\x", "\\\\.\\x"},             // the device prefix is the root
      {"C:\\a\\b.\\c", "C:\\a\\b\\c"},             // one trailing dot leaves inner names
      {"C:\\a\\b..\\c", "C:\\a\\b..\\c"},
      {"C:\\a\\name. . .", "C:\\a\\name"},          // the final name loses dots and spaces
      {"C:\\a\\ends \\x", "C:\\a\\ends \\x"},
      {"C:\\a\\...", "C:\\a\\"},
      {"C:\\a\\b \\.", "C:\\a\\b"},                 // trimmed after "." is resolved
      {"C:\\a\\..", "C:\\"},
      {"C:\\..", "C:\\"},
      {"C:\\a\\b\\..\\", "C:\\a\\"},
      {"nul", "\\\\.\\nul"},                        // DOS devices
      {"C:\\d\\CON.txt", "\\\\.\\CON"},
      {"COM1:", "\\\\.\\COM1"},
      {"lpt9 .log", "\\\\.\\lpt9"},
      {"C:\\d\\console.txt", "C:\\d\\console.txt"},
      {"C:\\COM0", "C:\\COM0"},
      {"\\\\.\\nul", "\\\\.\\nul"},
  };
  // Each expectation has "{cwd}" replaced by the DOS form of the fixture's working directory.
  for (const Case& c : cases)
    EXPECT_EQ(FullPath(c.input), Expand(c.expected, Cwd())) << "input " << c.input;
}

TEST_F(PathTest, DosToNtTable) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\x", "\\??\\C:\\x"},
      {"C:\\a\\..\\b.", "\\??\\C:\\b"},
      {"\\\\?\\C:\\a\\..\\b.", "\\??\\C:\\a\\..\\b."},  // taken literally
      {"\\??\\C:\\x", "\\??\\C:\\x"},
      {"\\\\srv\\sh\\x", "\\??\\UNC\\srv\\sh\\x"},
      {"\\\\?\\UNC\\srv\\sh\\x", "\\??\\UNC\\srv\\sh\\x"},
      {"\\\\.\\PhysicalDrive0", "\\??\\PhysicalDrive0"},
      {"x\\y", "\\??\\{cwd}\\x\\y"},
      {"/tmp/a", "\\??\\C:\\tmp\\a"},
      {"C:\\d\\con.txt", "\\??\\con"},
      {"lpt1 .log", "\\??\\lpt1"},
  };
  for (const Case& c : cases) {
    WString in = W(c.input);
    UNICODE_STRING nt{};
    PWSTR filePart = nullptr;
    ASSERT_TRUE(RtlDosPathNameToNtPathName_U(in.c_str(), &nt, &filePart, nullptr)) << c.input;
    EXPECT_EQ(A(nt), Expand(c.expected, Cwd())) << "input " << c.input;
    // The converted name carries a terminator beyond Length, counted in MaximumLength: 2 bytes
    // more.
    EXPECT_EQ(nt.MaximumLength, nt.Length + 2);
    EXPECT_EQ(nt.Buffer[nt.Length / 2], 0);
    ASSERT_NE(filePart, nullptr);
    // The file part must point just after the last backslash of the converted name.
    EXPECT_EQ(filePart[-1], '\\');
    RtlFreeUnicodeString(&nt);
    // Freeing zeroes the buffer pointer, so a later free of the same string is harmless.
    EXPECT_EQ(nt.Buffer, nullptr);
  }
}

// The result packs the device name's byte offset in the high 16 bits and its byte length in the
// low 16. For "c:\d\nul.txt", "nul" starts at character 5, so (10 << 16) | 6.
TEST(DosDeviceNameTest, Table) {
  struct Case {
    const char* input;
    ULONG offset;  // bytes
    ULONG length;  // bytes, 0: no device
  };
  const Case cases[] = {
      {"CON", 0, 6},          {"c:\\d\\nul.txt", 10, 6}, {"C:\\d\\COM9", 10, 8},
      {"C:\\d\\COM0", 0, 0},  {"aux  ", 0, 6},          {"LPT1:", 0, 8},
      {"\\\\srv\\sh\\CON", 0, 0}, {"\\\\.\\CON", 0, 0},   {"\\\\?\\C:\\nul", 0, 0},
      {"C:\\d\\", 0, 0},      {"CONSOLE", 0, 0},        {"C:nul", 4, 6},
      {"x\\prn.a.b", 4, 6},   {"x/Aux", 4, 6},          {"nul .txt", 0, 6},
      {"connul", 0, 0},       {"", 0, 0},
  };
  for (const Case& c : cases) {
    WString in = W(c.input);
    ULONG expected = c.length == 0 ? 0 : (c.offset << 16) | c.length;
    EXPECT_EQ(RtlIsDosDeviceName_U(in.c_str()), expected) << "input " << c.input;
  }
  // A null path names no device and yields 0.
  EXPECT_EQ(RtlIsDosDeviceName_U(nullptr), 0u);
}

TEST_F(PathTest, FullPathBufferContract) {
  WString in = W("sub\\file.txt");
  std::string expected = Cwd() + "\\sub\\file.txt";
  // With no buffer the call returns the size needed in bytes, terminator included. The directory
  // is "C:/tmp/qelnt-" plus 6 characters, i.e. 19, and adding "\sub\file.txt" gives 32 characters,
  // so 66 bytes.
  ULONG needed = RtlGetFullPathName_U(in.c_str(), 0, nullptr, nullptr);
  EXPECT_EQ(needed, (expected.size() + 1) * 2);  // with the terminator

  WString buffer(expected.size() + 1, 'X');
  // One byte short (or an odd size that cannot hold the terminator) leaves the buffer alone.
  EXPECT_EQ(RtlGetFullPathName_U(in.c_str(), needed - 1, buffer.data(), nullptr), needed);
  EXPECT_EQ(buffer[0], 'X');
  PWSTR filePart = nullptr;
  // On success the count drops the terminator: 66 - 2 = 64.
  EXPECT_EQ(RtlGetFullPathName_U(in.c_str(), needed, buffer.data(), &filePart), needed - 2);
  EXPECT_EQ(A(buffer.data(), expected.size()), expected);
  EXPECT_EQ(buffer[expected.size()], 0);
  ASSERT_NE(filePart, nullptr);
  EXPECT_EQ(A(filePart, 8), "file.txt");

  // A result ending in a separator has no file part.
  WString dir = W("C:\\a\\");
  // The buffer size is in bytes, twice its WCHAR count.
  EXPECT_GT(RtlGetFullPathName_U(dir.c_str(), buffer.size() * 2, buffer.data(), &filePart), 0u);
  EXPECT_EQ(filePart, nullptr);
}

TEST_F(PathTest, BadInputsFailWithoutCrashing) {
  WString empty;
  WCHAR buffer[8];
  EXPECT_EQ(RtlGetFullPathName_U(nullptr, sizeof buffer, buffer, nullptr), 0u);
  EXPECT_EQ(RtlGetFullPathName_U(empty.c_str(), sizeof buffer, buffer, nullptr), 0u);
  UNICODE_STRING nt{};
  EXPECT_FALSE(RtlDosPathNameToNtPathName_U(nullptr, &nt, nullptr, nullptr));
  EXPECT_FALSE(RtlDosPathNameToNtPathName_U(empty.c_str(), &nt, nullptr, nullptr));
  WString x = W("x");
  EXPECT_FALSE(RtlDosPathNameToNtPathName_U(x.c_str(), nullptr, nullptr, nullptr));
  // Beyond what a UNICODE_STRING can carry.
  WString huge = W("C:\\") + WString(40000, 'a');
  EXPECT_EQ(RtlGetFullPathName_U(huge.c_str(), sizeof buffer, buffer, nullptr), 0u);
  EXPECT_FALSE(RtlDosPathNameToNtPathName_U(huge.c_str(), &nt, nullptr, nullptr));
  EXPECT_EQ(nt.Buffer, nullptr);
  // Just below the limit still converts.
  WString big = W("C:\\") + WString(32000, 'a');
  ASSERT_TRUE(RtlDosPathNameToNtPathName_U(big.c_str(), &nt, nullptr, nullptr));
  EXPECT_EQ(nt.Length, (big.size() + 4) * 2);
  RtlFreeUnicodeString(&nt);
}

TEST_F(PathTest, ConversionReportsHeapFailureAndLeaksNothing) {
  WString in = W("C:\\x");
  UNICODE_STRING nt{};
  // Both conversions below must fail under the injected heap failure. The live block count must
  // then match this one, so a failing path frees what it had allocated.
  int32_t live = QelNtTest_LiveHeapBlocks();
  QelNtTest_FailHeapAllocationAt(1);
  EXPECT_FALSE(RtlDosPathNameToNtPathName_U(in.c_str(), &nt, nullptr, nullptr));
  EXPECT_EQ(nt.Buffer, nullptr);
  QelNtTest_FailHeapAllocationAt(1);
  EXPECT_FALSE(RtlCreateUnicodeString(&nt, in.c_str()));
  // Zero turns the injected failure off for the rest of the run.
  QelNtTest_FailHeapAllocationAt(0);
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), live);
}

TEST(UnicodeStringTest, InitCreateFree) {
  // Every field starts as junk, so the test sees that initialising from null clears all three.
  UNICODE_STRING s{1, 1, reinterpret_cast<WCHAR*>(1)};
  RtlInitUnicodeString(&s, nullptr);
  EXPECT_EQ(s.Length, 0);
  EXPECT_EQ(s.MaximumLength, 0);
  EXPECT_EQ(s.Buffer, nullptr);

  WString abc = W("abc");
  RtlInitUnicodeString(&s, abc.c_str());
  EXPECT_EQ(s.Length, 6);
  // Length 6 is three WCHARs. MaximumLength adds 2 for the terminator, and the buffer is the
  // caller's text, not a copy.
  EXPECT_EQ(s.MaximumLength, 8);
  EXPECT_EQ(s.Buffer, abc.c_str());

  // Text too long for a 16-bit length is cut (Init) or refused (InitEx, Create).
  WString longText(40000, 'a');
  RtlInitUnicodeString(&s, longText.c_str());
  // 40000 characters would need 80000 bytes. Init cuts to the largest even length that still
  // leaves room for a terminator within 0xFFFE.
  EXPECT_EQ(s.Length, 0xFFFC);
  EXPECT_EQ(s.MaximumLength, 0xFFFE);
  // Preset values show that a refused call leaves the string as it was.
  UNICODE_STRING untouched{2, 4, abc.data()};
  EXPECT_EQ(RtlInitUnicodeStringEx(&untouched, longText.c_str()), STATUS_NAME_TOO_LONG);
  EXPECT_EQ(untouched.Length, 2);
  EXPECT_FALSE(RtlCreateUnicodeString(&untouched, longText.c_str()));
  EXPECT_EQ(untouched.Buffer, abc.data());

  UNICODE_STRING copy{};
  ASSERT_TRUE(RtlCreateUnicodeString(&copy, abc.c_str()));
  // Create copies into a new heap buffer that carries its own terminator, which
  // RtlFreeUnicodeString releases.
  EXPECT_NE(copy.Buffer, abc.c_str());
  EXPECT_EQ(A(copy), "abc");
  EXPECT_EQ(copy.MaximumLength, 8);
  EXPECT_EQ(copy.Buffer[3], 0);
  RtlFreeUnicodeString(&copy);
  EXPECT_EQ(copy.Buffer, nullptr);
  RtlFreeUnicodeString(&copy);  // freeing twice is harmless once zeroed
  RtlFreeUnicodeString(nullptr);
  EXPECT_FALSE(RtlCreateUnicodeString(nullptr, abc.c_str()));
  EXPECT_FALSE(RtlCreateUnicodeString(&copy, nullptr));
}

TEST(CurrentDirectoryTest, DosFormFollowsDriveMapping) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0777), 0);
  WorkingDirectory cwd(dir / "sub");
  ASSERT_TRUE(cwd.ok());
  WCHAR buffer[512];
  // The result is the byte length of the DOS form of the working directory.
  ULONG bytes = RtlGetCurrentDirectory_U(sizeof buffer, buffer);
  EXPECT_EQ(A(buffer, bytes / 2), DosOf(dir / "sub"));
  // A 4-byte buffer is too small, so the call returns the size needed, which is the length plus 2
  // for the terminator.
  EXPECT_EQ(RtlGetCurrentDirectory_U(4, buffer), bytes + 2);  // too small: the size needed

  // With Q: mapped to the temporary directory, the deepest drive names the directory.
  ASSERT_EQ(QelNtTest_MapDrive('q', dir.path().c_str()), STATUS_SUCCESS);
  // With Q: mapped to the temporary directory, the working directory dir/sub shows as Q:\sub.
  bytes = RtlGetCurrentDirectory_U(sizeof buffer, buffer);
  EXPECT_EQ(A(buffer, bytes / 2), "Q:\\sub");
  WString rooted = W("\\x");
  // A rooted path takes the root of the current drive, now Q:, and ".." cannot climb above it.
  EXPECT_EQ(FullPath("\\x"), "Q:\\x");
  EXPECT_EQ(FullPath("..\\..\\y"), "Q:\\y");
  // Mapping to null removes the drive, so rooted paths go back to C:.
  ASSERT_EQ(QelNtTest_MapDrive('Q', nullptr), STATUS_SUCCESS);
  EXPECT_EQ(FullPath("\\x"), "C:\\x");
  // Only letters name drives, and a target must be an absolute Linux path.
  EXPECT_EQ(QelNtTest_MapDrive('1', "/tmp"), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(QelNtTest_MapDrive('D', "relative"), STATUS_INVALID_PARAMETER);
}

TEST(DefineDosDeviceTest, DriveLettersComeAndGo) {
  TempDir dir;
  WriteAll(dir / "inside", "x");
  WString device = W("r:"), target = W(DosOf(dir.path())), raw = W(NtOf(dir.path()));
  // DefineDosDeviceW returns 1 on success and 0 on failure. Flags 0 take the target in DOS form.
  ASSERT_EQ(DefineDosDeviceW(0, device.c_str(), target.c_str()), 1);
  NtName name("\\??\\R:\\inside");
  FILE_BASIC_INFORMATION basic;
  EXPECT_EQ(ZwQueryAttributesFile(&name.attributes, &basic), STATUS_SUCCESS);
  EXPECT_EQ(FullPath("R:\\inside"), "R:\\inside");
  ASSERT_EQ(DefineDosDeviceW(DDD_REMOVE_DEFINITION, device.c_str(), nullptr), 1);
  // Once the definition is removed, names under R: no longer resolve.
  EXPECT_EQ(ZwQueryAttributesFile(&name.attributes, &basic), STATUS_OBJECT_PATH_NOT_FOUND);
  EXPECT_EQ(DefineDosDeviceW(DDD_REMOVE_DEFINITION, device.c_str(), nullptr), 0);  // not defined
  // DDD_RAW_TARGET_PATH takes the target as an NT name instead of a DOS path.
  ASSERT_EQ(DefineDosDeviceW(DDD_RAW_TARGET_PATH, device.c_str(), raw.c_str()), 1);
  EXPECT_EQ(ZwQueryAttributesFile(&name.attributes, &basic), STATUS_SUCCESS);
  ASSERT_EQ(DefineDosDeviceW(DDD_REMOVE_DEFINITION, device.c_str(), nullptr), 1);

  WString file = W(DosOf(dir / "inside")), bad = W("COM1"), missing = W(DosOf(dir / "missing"));
  // A target must be an existing directory, and the device must be a drive letter followed by a
  // colon. Null device or target names fail.
  EXPECT_EQ(DefineDosDeviceW(0, device.c_str(), file.c_str()), 0);     // not a directory
  EXPECT_EQ(DefineDosDeviceW(0, device.c_str(), missing.c_str()), 0);
  EXPECT_EQ(DefineDosDeviceW(0, bad.c_str(), target.c_str()), 0);      // only drive letters
  EXPECT_EQ(DefineDosDeviceW(0, nullptr, target.c_str()), 0);
  EXPECT_EQ(DefineDosDeviceW(0, device.c_str(), nullptr), 0);
}

}  // namespace
}  // namespace qelnt_test
