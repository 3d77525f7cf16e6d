// The test hooks of the NT stand-in: the call trace records what each call was asked, and
// injected faults fail the chosen call (or the Nth read or write) without side effects.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "nt_test_util.h"
#include "platform/nt_section.h"
#include "platform/nt_security.h"
#include "platform/nt_volume.h"
#include "platform/nt_status.h"
#include "platform/nt_test_hooks.h"

namespace qelnt_test {
namespace {

class TraceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The hooks keep their faults and trace outside this fixture, so a test that stops early at a
    // failed ASSERT would otherwise leave an armed fault or a running trace for the next test.
    QelNtTest_ClearFaults();
    QelNtTest_StopTrace();
  }
  // Copies every record that QelNtTest_TraceCount reports and expects each fetch to return 1. Once
  // more calls were made than the trace stores (4096 in KeepsTheFirstRecordsAndCountsTheRest), the
  // later fetches return 0 and these expectations fail, so use this only on short traces.
  std::vector<QelNtTraceRecord> Records() {
    std::vector<QelNtTraceRecord> records(QelNtTest_TraceCount());
    for (uint32_t i = 0; i < records.size(); ++i) EXPECT_EQ(QelNtTest_GetTraceRecord(i, &records[i]), 1);
    return records;
  }
  TempDir dir_;
};

// The record's name field ends in a zero unit, so its length is found by scanning. A gets the
// pointer and that unit count, and the resulting std::string is compared with NtOf's.
std::string NameOf(const QelNtTraceRecord& r) {
  size_t n = 0;
  while (r.name[n] != 0) ++n;
  return A(r.name, n);
}

TEST_F(TraceTest, RecordsArgumentsAndOutcomes) {
  // The file is written before tracing starts, so its setup calls do not appear among the records.
  WriteAll(dir_ / "f", "abc");
  QelNtTest_StartTrace();
  // These access, share, disposition and options values are checked verbatim in r[0] below.
  Opened f = CreateNt(NtOf(dir_ / "f"), 0xC0110000, 3, FILE_OPEN_IF, 0x60);
  ASSERT_EQ(f.status, STATUS_SUCCESS);
  char buffer[8];
  IO_STATUS_BLOCK io{};
  LARGE_INTEGER at{};
  // The file holds 3 bytes but 8 are asked for, and r[1].length below is 8: the trace records the
  // requested length, not the bytes read.
  EXPECT_EQ(ZwReadFile(f.handle, nullptr, nullptr, nullptr, &io, buffer, 8, &at, nullptr), STATUS_SUCCESS);
  FILE_STANDARD_INFORMATION standard;
  EXPECT_EQ(ZwQueryInformationFile(f.handle, &io, &standard, 24, FileStandardInformation), STATUS_SUCCESS);
  f.Close();
  // A failed call is traced too. It becomes r[4] and carries STATUS_OBJECT_NAME_NOT_FOUND.
  EXPECT_EQ(CreateNt(NtOf(dir_ / "missing"), GENERIC_READ, 0, FILE_OPEN, 0).status, STATUS_OBJECT_NAME_NOT_FOUND);
  QelNtTest_StopTrace();
  EXPECT_EQ(ZwClose(nullptr), STATUS_INVALID_HANDLE);  // not recorded any more

  std::vector<QelNtTraceRecord> r = Records();
  // Five records: create, read, query, the close from f.Close(), and the failed create. The
  // ZwClose after StopTrace adds none.
  ASSERT_EQ(r.size(), 5u);
  EXPECT_STREQ(r[0].call, "ZwCreateFile");
  EXPECT_EQ(r[0].access, 0xC0110000u);
  EXPECT_EQ(r[0].share, 3u);
  EXPECT_EQ(r[0].disposition, FILE_OPEN_IF);
  EXPECT_EQ(r[0].options, 0x60u);
  // A field that does not apply to a call holds QEL_NT_TRACE_NONE, such as infoClass for a create
  // and access for a read.
  EXPECT_EQ(r[0].infoClass, QEL_NT_TRACE_NONE);
  EXPECT_EQ(r[0].status, STATUS_SUCCESS);
  EXPECT_EQ(NameOf(r[0]), NtOf(dir_ / "f"));
  EXPECT_STREQ(r[1].call, "ZwReadFile");
  EXPECT_EQ(r[1].length, 8u);
  EXPECT_EQ(r[1].access, QEL_NT_TRACE_NONE);
  EXPECT_STREQ(r[2].call, "ZwQueryInformationFile");
  EXPECT_EQ(r[2].infoClass, static_cast<uint32_t>(FileStandardInformation));
  EXPECT_EQ(r[2].length, 24u);
  EXPECT_STREQ(r[3].call, "ZwClose");
  EXPECT_EQ(r[4].status, STATUS_OBJECT_NAME_NOT_FOUND);
  QelNtTraceRecord out;
  // Index 5 equals the count, so it is out of range and returns 0. A null output pointer also
  // returns 0.
  EXPECT_EQ(QelNtTest_GetTraceRecord(5, &out), 0);
  EXPECT_EQ(QelNtTest_GetTraceRecord(0, nullptr), 0);
}

TEST_F(TraceTest, KeepsTheFirstRecordsAndCountsTheRest) {
  QelNtTest_StartTrace();
  for (int i = 0; i < 5000; ++i) (void)ZwClose(nullptr);
  // The count keeps rising past the stored records. Of 5000 calls, indexes 0 through 4095 can be
  // fetched, and 4096 returns 0 even though it is below the count.
  EXPECT_EQ(QelNtTest_TraceCount(), 5000u);
  QelNtTraceRecord out;
  EXPECT_EQ(QelNtTest_GetTraceRecord(4095, &out), 1);
  EXPECT_EQ(QelNtTest_GetTraceRecord(4096, &out), 0);
  QelNtTest_StartTrace();  // starting again clears
  EXPECT_EQ(QelNtTest_TraceCount(), 0u);
}

TEST_F(TraceTest, FailsTheNthReadOrWriteWithoutTouchingTheFile) {
  Opened f = Create(dir_ / "f", GENERIC_READ | GENERIC_WRITE, 0, FILE_CREATE);
  ASSERT_EQ(f.status, STATUS_SUCCESS);
  IO_STATUS_BLOCK io{};
  LARGE_INTEGER at{};
  uint32_t before = QelNtTest_IoCount();
  // Arms a failure for the 2nd read or write from here on. The first write succeeds and the second
  // gets STATUS_DISK_FULL.
  QelNtTest_FailIoAt(2, STATUS_DISK_FULL);
  EXPECT_EQ(ZwWriteFile(f.handle, nullptr, nullptr, nullptr, &io, "one", 3, &at, nullptr), STATUS_SUCCESS);
  at.QuadPart = 3;
  EXPECT_EQ(ZwWriteFile(f.handle, nullptr, nullptr, nullptr, &io, "two", 3, &at, nullptr), STATUS_DISK_FULL);
  // The IO_STATUS_BLOCK carries the injected status and an Information of 0. The file still reads
  // "one", so the failed write wrote nothing.
  EXPECT_EQ(io.u.Status, STATUS_DISK_FULL);
  EXPECT_EQ(io.Information, 0u);
  EXPECT_EQ(ReadAll(dir_ / "f"), "one");
  char buffer[3];
  at.QuadPart = 0;
  EXPECT_EQ(ZwReadFile(f.handle, nullptr, nullptr, nullptr, &io, buffer, 3, &at, nullptr), STATUS_SUCCESS);
  // The failed write is counted as well: write "one", failed write "two", then the read, which
  // makes 3.
  EXPECT_EQ(QelNtTest_IoCount() - before, 3u);
  // Reads count too.
  QelNtTest_FailIoAt(1, STATUS_IO_DEVICE_ERROR);
  // With n = 1 the very next read fails, and the following read succeeds, so the fault fires once.
  EXPECT_EQ(ZwReadFile(f.handle, nullptr, nullptr, nullptr, &io, buffer, 3, &at, nullptr), STATUS_IO_DEVICE_ERROR);
  EXPECT_EQ(ZwReadFile(f.handle, nullptr, nullptr, nullptr, &io, buffer, 3, &at, nullptr), STATUS_SUCCESS);
}

TEST_F(TraceTest, FailsAChosenCall) {
  WriteAll(dir_ / "f", "x");
  NtName name(NtOf(dir_ / "f"));
  HANDLE h = nullptr;
  IO_STATUS_BLOCK io{};
  // Only ZwOpenFile calls count toward n = 2. CreateNt's ZwCreateFile below neither fires the
  // fault nor advances its count.
  QelNtTest_FailCall("ZwOpenFile", 2, STATUS_SHARING_VIOLATION);
  Opened created = CreateNt(NtOf(dir_ / "f"), GENERIC_READ, 7, FILE_OPEN, 0);  // another call: unaffected
  EXPECT_EQ(created.status, STATUS_SUCCESS);
  ASSERT_EQ(ZwOpenFile(&h, GENERIC_READ, &name.attributes, &io, 7, 0), STATUS_SUCCESS);
  ZwClose(h);
  EXPECT_EQ(ZwOpenFile(&h, GENERIC_READ, &name.attributes, &io, 7, 0), STATUS_SHARING_VIOLATION);
  EXPECT_EQ(io.u.Status, STATUS_SHARING_VIOLATION);
  ASSERT_EQ(ZwOpenFile(&h, GENERIC_READ, &name.attributes, &io, 7, 0), STATUS_SUCCESS);

  // A failed close leaves the handle open.
  QelNtTest_FailCall("ZwClose", 1, STATUS_UNSUCCESSFUL);
  EXPECT_EQ(ZwClose(h), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(ZwClose(h), STATUS_SUCCESS);

  // n = 0: every call of the kind until cleared; a null name: any call.
  QelNtTest_FailCall("ZwQueryAttributesFile", 0, STATUS_ACCESS_DENIED);
  FILE_BASIC_INFORMATION basic;
  EXPECT_EQ(ZwQueryAttributesFile(&name.attributes, &basic), STATUS_ACCESS_DENIED);
  EXPECT_EQ(ZwQueryAttributesFile(&name.attributes, &basic), STATUS_ACCESS_DENIED);
  QelNtTest_ClearFaults();
  EXPECT_EQ(ZwQueryAttributesFile(&name.attributes, &basic), STATUS_SUCCESS);
  // A null name with n = 2 counts calls of any kind. The attribute query is the first and
  // succeeds, the ZwClose is the second and fails, and the next ZwClose gets its own
  // STATUS_INVALID_HANDLE.
  QelNtTest_FailCall(nullptr, 2, STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(ZwQueryAttributesFile(&name.attributes, &basic), STATUS_SUCCESS);
  EXPECT_EQ(ZwClose(nullptr), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(ZwClose(nullptr), STATUS_INVALID_HANDLE);
}

TEST_F(TraceTest, EveryCallTakesInjectedFaultsAndIsTraced) {
  WriteAll(dir_ / "f", std::string(100, 'f'));
  Opened f = Create(dir_ / "f", GENERIC_READ | GENERIC_WRITE | DELETE, 7, FILE_OPEN);
  // A directory handle, needed by the ZwQueryDirectoryFile case.
  Opened d = Create(dir_.path(), FILE_LIST_DIRECTORY, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
  HANDLE section = nullptr;
  // The section and its view are made before any fault is armed, so the map, flush and unmap cases
  // have real targets.
  ASSERT_EQ(ZwCreateSection(&section, SECTION_ALL_ACCESS, nullptr, nullptr, PAGE_READONLY, SEC_COMMIT, f.handle),
            STATUS_SUCCESS);
  void* view = nullptr;
  SIZE_T viewSize = 0;
  LARGE_INTEGER zero{};
  ASSERT_EQ(ZwMapViewOfSection(section, NtCurrentProcess(), &view, 0, 0, &zero, &viewSize, ViewUnmap, 0,
                               PAGE_READONLY),
            STATUS_SUCCESS);
  NtName name(NtOf(dir_ / "f"));
  IO_STATUS_BLOCK io{};
  char buffer[128];
  // DeleteFile is zero, so even a disposition call that went through would not mark the file for
  // deletion.
  FILE_DISPOSITION_INFORMATION keep = {0};
  // The name is both the fault target and the call string the trace must record. Each lambda makes
  // one traced call.
  struct Case {
    const char* call;
    std::function<NTSTATUS()> invoke;
  };
  // Several lambdas would close f.handle, unmap the view or write to the file if they ran. The
  // checks after the loop rely on the injected fault having no side effect.
  const Case cases[] = {
      {"ZwCreateFile", [&] { HANDLE h; return ZwCreateFile(&h, GENERIC_READ, &name.attributes, &io, nullptr, 0, 7, FILE_OPEN, 0, nullptr, 0); }},
      {"ZwOpenFile", [&] { HANDLE h; return ZwOpenFile(&h, GENERIC_READ, &name.attributes, &io, 7, 0); }},
      {"ZwClose", [&] { return ZwClose(f.handle); }},
      {"ZwWaitForSingleObject", [&] { return ZwWaitForSingleObject(f.handle, 0, nullptr); }},
      {"ZwReadFile", [&] { return ZwReadFile(f.handle, nullptr, nullptr, nullptr, &io, buffer, 4, &zero, nullptr); }},
      {"ZwWriteFile", [&] { return ZwWriteFile(f.handle, nullptr, nullptr, nullptr, &io, buffer, 4, &zero, nullptr); }},
      {"ZwFlushBuffersFile", [&] { return ZwFlushBuffersFile(f.handle, &io); }},
      {"ZwQueryInformationFile", [&] { return ZwQueryInformationFile(f.handle, &io, buffer, 40, FileBasicInformation); }},
      {"ZwSetInformationFile", [&] { return ZwSetInformationFile(f.handle, &io, &keep, 1, FileDispositionInformation); }},
      {"ZwQueryAttributesFile", [&] { return ZwQueryAttributesFile(&name.attributes, reinterpret_cast<FILE_BASIC_INFORMATION*>(buffer)); }},
      {"ZwQueryDirectoryFile", [&] { return ZwQueryDirectoryFile(d.handle, nullptr, nullptr, nullptr, &io, buffer, 128, FileNamesInformation, 1, nullptr, 1); }},
      {"ZwCreateSection", [&] { HANDLE s; return ZwCreateSection(&s, SECTION_ALL_ACCESS, nullptr, nullptr, PAGE_READONLY, SEC_COMMIT, f.handle); }},
      {"ZwMapViewOfSection", [&] { void* b = nullptr; SIZE_T s = 0; return ZwMapViewOfSection(section, NtCurrentProcess(), &b, 0, 0, &zero, &s, ViewUnmap, 0, PAGE_READONLY); }},
      {"ZwFlushVirtualMemory", [&] { PVOID b = view; SIZE_T s = 0; return ZwFlushVirtualMemory(NtCurrentProcess(), &b, &s, &io); }},
      {"ZwUnmapViewOfSection", [&] { return ZwUnmapViewOfSection(NtCurrentProcess(), view); }},
      {"ZwQuerySystemInformation", [&] { return ZwQuerySystemInformation(SystemBasicInformation, buffer, 44, nullptr); }},
      {"ZwQuerySecurityObject", [&] { ULONG n; return ZwQuerySecurityObject(f.handle, 4, buffer, 128, &n); }},
      {"ZwSetSecurityObject", [&] { return ZwSetSecurityObject(f.handle, 4, buffer); }},
      {"ZwQueryVolumeInformationFile", [&] { return ZwQueryVolumeInformationFile(f.handle, &io, buffer, 24, FileFsSizeInformation); }},
  };
  const NTSTATUS injected = QEL_NTSTATUS(0xC0000999);
  for (const Case& c : cases) {
    // Restarting the trace clears it, so the count of exactly 1 shows the failed call made no
    // other traced call and was itself recorded with the injected status.
    QelNtTest_StartTrace();
    QelNtTest_FailCall(c.call, 1, injected);
    EXPECT_EQ(c.invoke(), injected) << c.call;
    QelNtTest_StopTrace();
    QelNtTraceRecord record;
    ASSERT_EQ(QelNtTest_TraceCount(), 1u) << c.call;
    ASSERT_EQ(QelNtTest_GetTraceRecord(0, &record), 1);
    EXPECT_STREQ(record.call, c.call);
    EXPECT_EQ(record.status, injected);
  }
  QelNtTest_ClearFaults();
  // Nothing happened: the handles and the view are still there.
  EXPECT_EQ(ZwUnmapViewOfSection(NtCurrentProcess(), view), STATUS_SUCCESS);
  EXPECT_EQ(ZwClose(section), STATUS_SUCCESS);
  EXPECT_EQ(ZwWaitForSingleObject(f.handle, 0, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(ReadAll(dir_ / "f"), std::string(100, 'f'));
}

}  // namespace
}  // namespace qelnt_test
