// Random and hostile input to the NT stand-in: path rules, names and patterns made of the
// characters that matter (separators, dots, colons, wildcards, surrogates, NULs) must never
// crash and must keep the contracts' invariants; handles shared between threads stay consistent.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "nt_test_util.h"
#include "platform/nt_file.h"
#include "platform/nt_path.h"
#include "platform/nt_status.h"
#include "platform/nt_test_hooks.h"

namespace qelnt_test {
namespace {

WString RandomText(std::mt19937& random, size_t maxLength) {
  static const WCHAR alphabet[] = {'\\', '/', '.', '.', ' ', ':', '?', '*', '<', '>', '"', 'a', 'C',
                                   'n', 'u', 'l', 'O', 'M', '1', 0xD800, 0xDC00, 0x00E9, 0x0101};
  size_t n = random() % (maxLength + 1);
  WString text;
  for (size_t i = 0; i < n; ++i) text += alphabet[random() % (sizeof alphabet / sizeof alphabet[0])];
  return text;
}

TEST(RobustnessTest, PathRulesKeepTheirContracts) {
  std::mt19937 random(12345);
  int32_t live = QelNtTest_LiveHeapBlocks();
  for (int i = 0; i < 20000; ++i) {
    WString text = RandomText(random, 24);
    ULONG device = RtlIsDosDeviceName_U(text.c_str());
    if (device != 0) {
      EXPECT_LE((device >> 16) + (device & 0xFFFF), text.size() * 2) << A(text);
    }
    WCHAR buffer[600];
    PWSTR filePart = nullptr;
    ULONG bytes = RtlGetFullPathName_U(text.c_str(), sizeof buffer, buffer, &filePart);
    if (bytes != 0 && bytes < sizeof buffer) {
      EXPECT_EQ(buffer[bytes / 2], 0);
      // A full path is absolute and stays what it is when taken again.
      WCHAR again[600];
      ULONG bytesAgain = RtlGetFullPathName_U(buffer, sizeof again, again, nullptr);
      EXPECT_EQ(bytesAgain, bytes) << A(text);
      if (bytesAgain == bytes) {
        EXPECT_EQ(WString(buffer, bytes / 2), WString(again, bytes / 2)) << A(text);
      }
      if (filePart != nullptr) {
        EXPECT_TRUE(filePart > buffer && filePart <= buffer + bytes / 2);
      }
    }
    UNICODE_STRING nt{};
    if (RtlDosPathNameToNtPathName_U(text.c_str(), &nt, nullptr, nullptr)) {
      EXPECT_EQ(A(nt).substr(0, 4), "\\??\\") << A(text);
      EXPECT_EQ(nt.Buffer[nt.Length / 2], 0);
      // Whatever the name, resolving it gives a status and touches nothing.
      OBJECT_ATTRIBUTES attributes;
      InitializeObjectAttributes(&attributes, &nt, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
      FILE_BASIC_INFORMATION basic;
      (void)ZwQueryAttributesFile(&attributes, &basic);
      RtlFreeUnicodeString(&nt);
    }
  }
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), live);
}

TEST(RobustnessTest, RandomNamesAndPatternsNeverEscapeTheirDirectory) {
  TempDir dir;
  WriteAll(dir / "keep", "k");
  Opened directory = Create(dir.path(), FILE_LIST_DIRECTORY | FILE_ADD_FILE, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
  ASSERT_EQ(directory.status, STATUS_SUCCESS);
  std::mt19937 random(777);
  for (int i = 0; i < 3000; ++i) {
    WString name = RandomText(random, 12);
    UNICODE_STRING string{static_cast<USHORT>(name.size() * 2), static_cast<USHORT>(name.size() * 2), name.data()};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &string, OBJ_CASE_INSENSITIVE, directory.handle, nullptr);
    HANDLE h = nullptr;
    IO_STATUS_BLOCK io{};
    NTSTATUS status = ZwCreateFile(&h, GENERIC_WRITE | DELETE, &attributes, &io, nullptr, 0, 0, FILE_CREATE,
                                   FILE_DELETE_ON_CLOSE | FILE_NON_DIRECTORY_FILE, nullptr, 0);
    if (status == STATUS_SUCCESS) {
      // Only a plain name in this directory can have been made, and it goes on close.
      for (WCHAR c : name) EXPECT_TRUE(c != '\\' && c != '/' && c != ':' && c != '*' && c != '?') << A(name);
      EXPECT_EQ(ZwClose(h), STATUS_SUCCESS);
    }
    uint8_t buffer[1024];
    Opened listing = Create(dir.path(), FILE_LIST_DIRECTORY, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
    (void)ZwQueryDirectoryFile(listing.handle, nullptr, nullptr, nullptr, &io, buffer, 100 + random() % 900,
                               FileBothDirectoryInformation, random() % 2, &string, 1);
  }
  // Nothing but the file the test made is left.
  Opened listing = Create(dir.path(), FILE_LIST_DIRECTORY, 7, FILE_OPEN, FILE_DIRECTORY_FILE);
  uint8_t buffer[4096];
  IO_STATUS_BLOCK io{};
  ASSERT_EQ(ZwQueryDirectoryFile(listing.handle, nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                                 FileNamesInformation, 0, nullptr, 1),
            STATUS_SUCCESS);
  int entries = 0;
  for (ULONG offset = 0;;) {
    auto* r = reinterpret_cast<FILE_NAMES_INFORMATION*>(buffer + offset);
    ++entries;
    if (r->NextEntryOffset == 0) break;
    offset += r->NextEntryOffset;
  }
  EXPECT_EQ(entries, 3);  // ".", "..", "keep"
}

TEST(RobustnessTest, ConcurrentOpensKeepSharingConsistent) {
  TempDir dir;
  WriteAll(dir / "shared", "s");
  std::atomic<int> exclusiveHolders{0};
  std::atomic<bool> overlap{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // Exclusive writers must never overlap; shared readers come and go among them.
        bool exclusive = (i + t) % 3 == 0;
        Opened opened = Create(dir / "shared", exclusive ? GENERIC_WRITE : GENERIC_READ,
                               exclusive ? 0 : FILE_SHARE_READ, FILE_OPEN);
        if (opened.status == STATUS_SUCCESS && exclusive) {
          if (exclusiveHolders.fetch_add(1) != 0) overlap = true;
          exclusiveHolders.fetch_sub(1);
        }
        EXPECT_TRUE(opened.status == STATUS_SUCCESS || opened.status == STATUS_SHARING_VIOLATION);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(overlap);
  // With every handle closed the file opens exclusively again.
  EXPECT_EQ(Create(dir / "shared", GENERIC_WRITE, 0, FILE_OPEN).status, STATUS_SUCCESS);
}

}  // namespace
}  // namespace qelnt_test
