// Path operations backed by the platform: full paths, absolute paths, the DOS-to-NT conversion
// and the support library's device-safe conversion, against a known current directory.
#include "fs/path_platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/nt_path.h"
#include "platform/sysx_ntpath.h"
#include "test_output_string.h"

namespace qel {
namespace {

using testing::TestOutputString;

PathView V(const std::u16string& s) { return {s.data(), static_cast<uint32_t>(s.size())}; }
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class PathPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qel-path-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(getcwd(saved_, sizeof saved_), saved_);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_), 0);
    rmdir(dir_.c_str());
  }
  // The DOS form of the temporary directory: drive C: is the Linux root.
  std::u16string DosDir() {
    std::u16string d = u"C:" + Wide(dir_);
    for (char16_t& c : d) {
      if (c == u'/') c = u'\\';
    }
    return d;
  }
  std::u16string Nt(const std::u16string& path, Result* result) {
    UNICODE_STRING nt{};
    *result = ConvertDosPathToNtPath(V(path), &nt);
    std::u16string s(reinterpret_cast<const char16_t*>(nt.Buffer), nt.Length / 2);
    RtlFreeUnicodeString(&nt);
    return s;
  }
  std::string dir_;
  char saved_[4096];
};

TEST_F(PathPlatformTest, FullPathsResolveAgainstTheCurrentDirectory) {
  struct Case {
    std::u16string path, full;
  } cases[] = {
      {u"x", DosDir() + u"\\x"},
      {u"a\\..\\b\\.\\c", DosDir() + u"\\b\\c"},
      {u"\\tmp\\y", u"C:\\tmp\\y"},
      {u"C:\\a\\..\\z", u"C:\\z"},
      {u"C:\\name. ", u"C:\\name"},  // trailing dots and spaces go
  };
  for (const Case& c : cases) {
    TestOutputString<char16_t> out;
    OutputText16 o(out.Record());
    ASSERT_EQ(GetFullPath(V(c.path), o), QEL_OK) << Narrow(c.path);
    EXPECT_EQ(out.Value(), c.full) << Narrow(c.path);
  }
}

TEST_F(PathPlatformTest, PathsThePlatformCannotCarryAreRefused) {
  std::u16string zero = u"C:\\a";
  zero.push_back(0);
  zero += u"b";
  std::u16string huge(32768, u'a');
  for (const std::u16string& bad : {zero, huge}) {
    TestOutputString<char16_t> out;
    OutputText16 o(out.Record());
    EXPECT_EQ(GetFullPath(V(bad), o), QEL_E_INVALID_ARGUMENT);
    Result r;
    Nt(bad, &r);
    EXPECT_EQ(r, QEL_E_INVALID_ARGUMENT);
  }
  UNICODE_STRING counted{static_cast<USHORT>(zero.size() * 2), static_cast<USHORT>(zero.size() * 2),
                         reinterpret_cast<WCHAR*>(zero.data())};
  UNICODE_STRING nt{};
  EXPECT_EQ(QelNtdll_RtlDosPathNameToNtPathName_U_EliminateDosDevice(&counted, &nt),
            QEL_E_INVALID_ARGUMENT);
}

TEST_F(PathPlatformTest, DosToNtConversion) {
  std::u16string unc259 = u"\\\\srv\\share\\" + std::u16string(246, u'x') + u".";
  std::u16string unc260 = u"\\\\srv\\share\\" + std::u16string(246, u'x') + u"..";
  ASSERT_EQ(unc259.size(), 259u);
  ASSERT_EQ(unc260.size(), 260u);
  struct Case {
    std::u16string path, nt;
  } cases[] = {
      {u"C:\\x\\..\\y", u"\\??\\C:\\y"},
      {u"C:\\keep.", u"\\??\\C:\\keep."},  // drive paths pass through the literal form
      {u"\\tmp\\x", u"\\??\\C:\\tmp\\x"},  // rooted: completed with the current drive
      {u"rel", u"\\??\\" + DosDir() + u"\\rel"},
      {u"\\\\?\\C:\\x", u"\\??\\C:\\x"},
      {u"\\\\.\\C:", u"\\??\\C:"},
      {u"\\??\\C:\\already", u"\\??\\C:\\already"},
      {u"\\Device\\HarddiskVolume1\\x", u"\\Device\\HarddiskVolume1\\x"},
      // Two separators that are not both backslashes still make a UNC path, not a drive path.
      {u"//srv/share/x", u"\\??\\UNC\\srv\\share\\x"},
      {u"\\/srv\\share", u"\\??\\UNC\\srv\\share"},
      // Below 260 characters a UNC path goes to the platform as it is (its trailing dot goes);
      // from 260 on it is rewritten to the literal form first (its dots stay).
      {unc259, u"\\??\\UNC" + unc259.substr(1, unc259.size() - 2)},
      {unc260, u"\\??\\UNC" + unc260.substr(1)},
  };
  for (const Case& c : cases) {
    Result r;
    EXPECT_EQ(Nt(c.path, &r), c.nt) << Narrow(c.path);
    EXPECT_EQ(r, QEL_OK) << Narrow(c.path);
  }
}

TEST_F(PathPlatformTest, DeviceNamesStayFileNames) {
  TestOutputString<char16_t> out;
  OutputText16 o(out.Record());
  ASSERT_EQ(GetFullPathKeepingDeviceNames(V(u"C:\\d\\CON.txt"), o), QEL_OK);
  EXPECT_EQ(out.Value(), u"\\\\?\\C:\\d\\CON.txt");
  // A UNC path never names a DOS device, so it is an ordinary full path.
  ASSERT_EQ(GetFullPathKeepingDeviceNames(V(u"\\\\s\\h\\nul"), o), QEL_OK);
  EXPECT_EQ(out.Value(), u"\\\\s\\h\\nul");
  ASSERT_EQ(GetFullPathKeepingDeviceNames(V(u"C:\\d\\plain"), o), QEL_OK);
  EXPECT_EQ(out.Value(), u"C:\\d\\plain");

  struct Case {
    std::u16string path, nt;
  } cases[] = {
      {u"C:\\d\\nul.txt", u"\\??\\C:\\d\\nul.txt"},
      {u"CON", u"\\??\\" + DosDir() + u"\\CON"},
      {u"C:\\d\\file", u"\\??\\C:\\d\\file"},
  };
  for (const Case& c : cases) {
    UNICODE_STRING nt{};
    ASSERT_EQ(QelNtdll_RtlDosPathNameToNtPathName_T_EliminateDosDevice(c.path.c_str(), &nt), QEL_OK);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(nt.Buffer), nt.Length / 2), c.nt)
        << Narrow(c.path);
    RtlFreeUnicodeString(&nt);
  }
}

TEST_F(PathPlatformTest, MakeAbsolutePath) {
  struct Case {
    std::u16string relative, base, out;
    Result result;
  } cases[] = {
      {u"x", u"C:\\a", u"C:\\a\\x", QEL_OK},
      {u"\\x", u"D:\\a", u"D:\\x", QEL_OK},
      {u"\\x", u"\\\\s\\h", u"", QEL_E_MALFORMED},
      {u"x", u"rel", u"", QEL_E_INVALID_ARGUMENT},
      {u"x", u"", DosDir() + u"\\x", QEL_OK},  // empty base: the current directory
  };
  for (const Case& c : cases) {
    TestOutputString<char16_t> out;
    OutputText16 o(out.Record());
    EXPECT_EQ(MakeAbsolutePath(V(c.relative), V(c.base), o), c.result) << Narrow(c.relative);
    if (c.result == QEL_OK) {
      EXPECT_EQ(out.Value(), c.out);
    }
  }
}

}  // namespace
}  // namespace qel
