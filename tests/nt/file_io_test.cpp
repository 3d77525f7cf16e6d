// ZwReadFile/ZwWriteFile/ZwFlushBuffersFile of the NT stand-in: explicit offsets, the handle's
// position, end of file, append-only handles and access checks.
#include <gtest/gtest.h>

#include <cstring>

#include "nt_test_util.h"
#include "platform/nt_file.h"
#include "platform/nt_status.h"

namespace qelnt_test {
namespace {

// Pairs the status a call returned with the count from its status block, so one expectation can
// check either.
struct Transfer {
  NTSTATUS status;
  ULONG_PTR count;
};

LARGE_INTEGER Offset(int64_t value) {
  LARGE_INTEGER offset;
  offset.QuadPart = value;
  return offset;
}
// Sets the high part to -1 and the low part to the given constant, which is how
// FILE_USE_FILE_POINTER_POSITION and FILE_WRITE_TO_END_OF_FILE are passed as an offset.
LARGE_INTEGER Special(ULONG low) {
  LARGE_INTEGER offset;
  offset.u.LowPart = low;
  offset.u.HighPart = -1;
  return offset;
}

Transfer Write(HANDLE h, const std::string& data, LARGE_INTEGER* offset) {
  IO_STATUS_BLOCK io{};
  // A non-zero marker: if the call never sets Information, the count comes back as 0xDEAD and
  // fails the test instead of passing as zero.
  io.Information = 0xDEAD;
  NTSTATUS status = ZwWriteFile(h, nullptr, nullptr, nullptr, &io, data.data(),
                                static_cast<ULONG>(data.size()), offset, nullptr);
  // Every transfer also checks that the status block repeats the returned status.
  EXPECT_EQ(io.u.Status, status);
  return {status, io.Information};
}

Transfer Read(HANDLE h, std::string& out, ULONG n, LARGE_INTEGER* offset) {
  IO_STATUS_BLOCK io{};
  out.assign(n, '\0');
  NTSTATUS status = ZwReadFile(h, nullptr, nullptr, nullptr, &io, out.data(), n, offset, nullptr);
  EXPECT_EQ(io.u.Status, status);
  // On success the string is cut to the bytes reported. On failure it is emptied, so no bytes from
  // an earlier call can be compared.
  out.resize(status >= 0 ? io.Information : 0);
  return {status, io.Information};
}

// Each test gets a fresh directory, removed with everything in it when the fixture goes away.
class FileIoTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(FileIoTest, ExplicitOffsetsPositionAndEndOfFile) {
  // Create adds SYNCHRONIZE and FILE_SYNCHRONOUS_IO_NONALERT by default, so this handle keeps a
  // current position.
  Opened f = Create(dir_ / "f", GENERIC_READ | GENERIC_WRITE, 0, FILE_CREATE);
  ASSERT_EQ(f.status, STATUS_SUCCESS);
  LARGE_INTEGER at0 = Offset(0), at10 = Offset(10);
  EXPECT_EQ(Write(f.handle, "hello", &at0).count, 5u);
  EXPECT_EQ(Write(f.handle, "world", &at10).count, 5u);  // leaves a hole of zeros
  EXPECT_EQ(ReadAll(dir_ / "f"), std::string("hello\0\0\0\0\0world", 15));

  // The current-position form continues after the last transfer of a synchronous handle.
  std::string data;
  // The position follows the last transfer, the write of 5 bytes at 10, so "!" lands at 15 and the
  // file grows to 16 bytes.
  EXPECT_EQ(Write(f.handle, "!", nullptr).count, 1u);  // at 15
  LARGE_INTEGER position = Special(FILE_USE_FILE_POINTER_POSITION);
  LARGE_INTEGER at3 = Offset(3);
  // This read covers bytes 3 to 6 and leaves the position at 7, which the position-form read below
  // starts from.
  EXPECT_EQ(Read(f.handle, data, 4, &at3).status, STATUS_SUCCESS);
  EXPECT_EQ(data, std::string("lo\0\0", 4));
  EXPECT_EQ(Read(f.handle, data, 3, &position).status, STATUS_SUCCESS);  // from 7
  EXPECT_EQ(data, std::string("\0\0\0", 3));

  struct Case {
    int64_t offset;
    ULONG length;
    NTSTATUS status;
    ULONG_PTR count;
  };
  // The file holds 16 bytes here. For the entry at 12 asking 100, 16 - 12 = 4 bytes come back. A
  // zero-length read at the end succeeds, while a one-byte read there gets end of file.
  const Case reads[] = {
      {0, 16, STATUS_SUCCESS, 16},
      {12, 100, STATUS_SUCCESS, 4},        // short read at the end
      {16, 1, STATUS_END_OF_FILE, 0},      // at the end
      {1000, 1, STATUS_END_OF_FILE, 0},    // beyond it
      {16, 0, STATUS_SUCCESS, 0},          // nothing asked, nothing wrong
      {-5, 1, STATUS_INVALID_PARAMETER, 0},
  };
  for (const Case& c : reads) {
    LARGE_INTEGER offset = Offset(c.offset);
    Transfer t = Read(f.handle, data, c.length, &offset);
    EXPECT_EQ(t.status, c.status) << c.offset;
    EXPECT_EQ(t.count, c.count) << c.offset;
  }

  // The write goes to offset 16 whatever the handle's position is, so the bytes from 15 read
  // "!++".
  LARGE_INTEGER end = Special(FILE_WRITE_TO_END_OF_FILE);
  EXPECT_EQ(Write(f.handle, "++", &end).status, STATUS_SUCCESS);
  EXPECT_EQ(ReadAll(dir_ / "f").substr(15), "!++");
  IO_STATUS_BLOCK io{};
  EXPECT_EQ(ZwFlushBuffersFile(f.handle, &io), STATUS_SUCCESS);
}

// An append-only handle moves every write to the end, so the explicit offset 0 is ignored. With no
// read right, reading is refused.
TEST_F(FileIoTest, AppendOnlyHandleWritesAtTheEnd) {
  WriteAll(dir_ / "log", "abc");
  Opened f = Create(dir_ / "log", FILE_APPEND_DATA, FILE_SHARE_READ, FILE_OPEN);
  ASSERT_EQ(f.status, STATUS_SUCCESS);
  LARGE_INTEGER at0 = Offset(0);
  EXPECT_EQ(Write(f.handle, "12", &at0).status, STATUS_SUCCESS);
  EXPECT_EQ(Write(f.handle, "34", nullptr).status, STATUS_SUCCESS);
  EXPECT_EQ(ReadAll(dir_ / "log"), "abc1234");
  std::string data;
  EXPECT_EQ(Read(f.handle, data, 1, &at0).status, STATUS_ACCESS_DENIED);
}

TEST_F(FileIoTest, AccessAndHandleKindChecks) {
  WriteAll(dir_ / "f", "data");
  std::string data;
  LARGE_INTEGER at0 = Offset(0);
  // Share 7 allows read, write and delete, so the three handles opened on the same file below do
  // not conflict.
  Opened reader = Create(dir_ / "f", GENERIC_READ, 7, FILE_OPEN);
  EXPECT_EQ(Write(reader.handle, "x", &at0).status, STATUS_ACCESS_DENIED);
  IO_STATUS_BLOCK io{};
  // Flushing needs write access, which a GENERIC_READ handle lacks.
  EXPECT_EQ(ZwFlushBuffersFile(reader.handle, &io), STATUS_ACCESS_DENIED);
  Opened writer = Create(dir_ / "f", FILE_WRITE_DATA, 7, FILE_OPEN);
  EXPECT_EQ(Read(writer.handle, data, 1, &at0).status, STATUS_ACCESS_DENIED);
  Opened attributes = Create(dir_ / "f", FILE_READ_ATTRIBUTES, 7, FILE_OPEN);
  // FILE_READ_ATTRIBUTES alone does not grant reading the data.
  EXPECT_EQ(Read(attributes.handle, data, 1, &at0).status, STATUS_ACCESS_DENIED);

  ASSERT_EQ(mkdir((dir_ / "d").c_str(), 0777), 0);
  Opened directory = Create(dir_ / "d", GENERIC_READ | GENERIC_WRITE, 7, FILE_OPEN);
  ASSERT_EQ(directory.status, STATUS_SUCCESS);
  // A directory handle may be opened with read and write access, but data transfers on it are
  // refused as the wrong kind of request.
  EXPECT_EQ(Read(directory.handle, data, 1, &at0).status, STATUS_INVALID_DEVICE_REQUEST);
  EXPECT_EQ(Write(directory.handle, "x", &at0).status, STATUS_INVALID_DEVICE_REQUEST);

  // An asynchronous handle has no position: it must name an offset.
  Opened async = CreateNt(NtOf(dir_ / "f"), GENERIC_READ, 7, FILE_OPEN, 0);
  // CreateNt adds neither SYNCHRONIZE nor synchronous options, and with options 0 the handle is
  // asynchronous.
  ASSERT_EQ(async.status, STATUS_SUCCESS);
  EXPECT_EQ(Read(async.handle, data, 1, nullptr).status, STATUS_INVALID_PARAMETER);
  EXPECT_EQ(Read(async.handle, data, 4, &at0).status, STATUS_SUCCESS);
  EXPECT_EQ(data, "data");
  // A null timeout waits without limit, so this waits for the handle to be signalled after the
  // read completes.
  EXPECT_EQ(ZwWaitForSingleObject(async.handle, 0, nullptr), STATUS_SUCCESS);

  // Null buffers and status blocks are refused, not dereferenced.
  EXPECT_EQ(ZwReadFile(reader.handle, nullptr, nullptr, nullptr, &io, nullptr, 4, &at0, nullptr),
            STATUS_ACCESS_VIOLATION);
  // The buffer is valid here, so the only fault left is the null status block.
  char buffer[4];
  EXPECT_EQ(ZwReadFile(reader.handle, nullptr, nullptr, nullptr, nullptr, buffer, 4, &at0, nullptr),
            STATUS_ACCESS_VIOLATION);
}

TEST_F(FileIoTest, NullDeviceSwallowsWrites) {
  // CreateNt adds nothing, so SYNCHRONIZE and the synchronous option are given explicitly to let
  // the nullptr offset use the position.
  Opened nul = CreateNt("\\??\\NUL", GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE, 7, FILE_OPEN,
                        FILE_SYNCHRONOUS_IO_NONALERT);
  ASSERT_EQ(nul.status, STATUS_SUCCESS);
  // The null device reports every byte written, yet a read from it at once gets end of file.
  EXPECT_EQ(Write(nul.handle, "gone", nullptr).count, 4u);
  std::string data;
  EXPECT_EQ(Read(nul.handle, data, 4, nullptr).status, STATUS_END_OF_FILE);
}

}  // namespace
}  // namespace qelnt_test
