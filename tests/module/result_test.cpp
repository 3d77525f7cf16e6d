// NT statuses and Win32 errors become results in one way everywhere.
#include "module/result.h"

#include <gtest/gtest.h>

#include "platform/nt_status.h"
#include "platform/sysx.h"

namespace qel {
namespace {

// Both not-found statuses map to one result, as do access denied and file-is-a-directory, so
// callers cannot tell them apart. STATUS_PENDING becomes a positive result, not an error. A
// wrapped Win32 status keeps its low 16 bits (0x0020), giving the same result as the sharing
// violation.
TEST(ResultTest, NtStatusMapping) {
  struct Case {
    NTSTATUS status;
    uint32_t expected;
  };
  const Case cases[] = {
      {STATUS_SUCCESS, 0},
      {STATUS_BUFFER_OVERFLOW, 0xE0010044u},
      {STATUS_OBJECT_NAME_NOT_FOUND, 0xE001003Du},
      {STATUS_NO_SUCH_FILE, 0xE001003Du},
      {STATUS_OBJECT_PATH_NOT_FOUND, 0xE001003Eu},
      {STATUS_ACCESS_DENIED, 0xE0010058u},
      {STATUS_FILE_IS_A_DIRECTORY, 0xE0010058u},
      {STATUS_OBJECT_NAME_COLLISION, 0xE001004Fu},
      {STATUS_NO_MEMORY, 0xE0010001u},
      {STATUS_SHARING_VIOLATION, 0xE0070020u},
      {STATUS_NOT_SAME_DEVICE, 0xE0070011u},
      {STATUS_INVALID_HANDLE, 0xE0070006u},
      {STATUS_NO_MORE_ENTRIES, 0xA0070103u},    // a warning stays a warning
      {STATUS_NO_MORE_FILES, 0xA0070012u},
      {STATUS_PENDING, 0x600703E5u},            // informational, positive
      {QEL_NTSTATUS(0xC0001234), 0xE007013Du},  // unknown: ERROR_MR_MID_NOT_FOUND
      {QEL_NTSTATUS(0xC0070020), 0xE0070020u},  // a wrapped Win32 error
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(ResultFromNtStatus(c.status)), c.expected)
        << std::hex << "status 0x" << static_cast<uint32_t>(c.status);
  }
}

// Where no library meaning applies, the code reappears in the low bits: 1018 is 0x3FA and ends in
// 03FA, and 259 is 0x103, matching STATUS_NO_MORE_ENTRIES. Codes 80 and 183 both give the
// collision result.
TEST(ResultTest, Win32ErrorsWithALibraryMeaning) {
  EXPECT_EQ(static_cast<uint32_t>(QelCreateErrorCodeFromWin32(3, 2)), 0xE001003Du);
  EXPECT_EQ(static_cast<uint32_t>(QelCreateErrorCodeFromWin32(3, 3)), 0xE001003Eu);
  EXPECT_EQ(static_cast<uint32_t>(QelCreateErrorCodeFromWin32(3, 5)), 0xE0010058u);
  EXPECT_EQ(static_cast<uint32_t>(QelCreateErrorCodeFromWin32(3, 80)), 0xE001004Fu);
  EXPECT_EQ(static_cast<uint32_t>(QelCreateErrorCodeFromWin32(3, 183)), 0xE001004Fu);
  EXPECT_EQ(static_cast<uint32_t>(QelCreateErrorCodeFromWin32(3, 1018)), 0xE00703FAu);
  EXPECT_EQ(static_cast<uint32_t>(QelCreateErrorCodeFromWin32(2, 259)), 0xA0070103u);
  // With first argument 2, a zero code still yields a negative result, while 1 and 0 yield zero.
  EXPECT_LT(QelCreateErrorCodeFromWin32(2, 0), 0);
  EXPECT_EQ(QelCreateErrorCodeFromWin32(1, 0), 0);
  EXPECT_EQ(QelCreateErrorCodeFromWin32(0, 0), 0);
}

}  // namespace
}  // namespace qel
