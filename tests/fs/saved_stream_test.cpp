// Saving streams into another stream and loading them back, with open handles carried by the
// handle-transfer object.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fs/file_stream.h"
#include "fs/handle_transfer.h"
#include "fs/memory_stream.h"
#include "fs/window_stream.h"
#include "platform/nt_test_hooks.h"

namespace qel {
namespace {

class SavedStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qel-saved-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ + "/f", std::ios::binary) << "0123456789";
    std::string linux = dir_ + "/f";
    path_ = std::u16string(linux.begin(), linux.end());
  }
  void TearDown() override {
    std::string command = "rm -rf " + dir_;
    ASSERT_EQ(system(command.c_str()), 0);
  }
  std::string Read(IStream* s, uint64_t offset, uint32_t n) {
    std::string out(n, '\0');
    uint32_t count = 0;
    EXPECT_GE(s->ReadAt(offset, out.data(), n, &count), 0);
    out.resize(count);
    return out;
  }
  std::string dir_;
  std::u16string path_;
};

TEST_F(SavedStreamTest, FileStreamRoundTripKeepsAWorkingHandle) {
  MemoryStream saved;
  HandleTransfer transfer;
  {
    FileStream original;
    ASSERT_EQ(original.OpenFile(path_.c_str(), kFileOpenExisting, 1, 1, 0), QEL_OK);
    uint64_t size = 0;
    ASSERT_EQ(original.GetSize(&size), QEL_OK);  // fills the size cache
    ASSERT_EQ(original.Save(&saved, &transfer), QEL_OK);
    EXPECT_EQ(transfer.Pending(), 1u);
  }  // the original closes its own handle; the transferred duplicate stays open
  // tag 2, file flag 1, section flag 1, access 1, section size 8, reserved 8, cache flags 2,
  // cached size 8, asynchronous 1
  ASSERT_EQ(saved.Size(), 32u);
  ASSERT_EQ(saved.Seek(0, QEL_SEEK_BEGIN), QEL_OK);
  IStream* loaded = nullptr;
  ASSERT_EQ(LoadSavedStream(&saved, &transfer, &loaded), QEL_OK);
  EXPECT_EQ(Read(loaded, 3, 4), "3456");
  EXPECT_EQ(loaded->CanRead(), 1);
  EXPECT_EQ(loaded->CanWrite(), 0);
  uint64_t size = 0;
  QelNtTest_StartTrace();
  ASSERT_EQ(loaded->GetSize(&size), QEL_OK);
  QelNtTest_StopTrace();
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(QelNtTest_TraceCount(), 0u);  // the cache came along
  loaded->Destroy(&kLibraryHeap);
}

TEST_F(SavedStreamTest, MalformedFlagsAndUnknownTags) {
  MemoryStream saved;
  HandleTransfer transfer;
  uint32_t count = 0;
  const uint8_t badFlag[] = {4, 0, 2};  // file tag, then a flag byte of 2
  ASSERT_EQ(saved.WriteAt(0, badFlag, sizeof badFlag, &count), QEL_OK);
  IStream* loaded = nullptr;
  EXPECT_EQ(LoadSavedStream(&saved, &transfer, &loaded), QEL_E_BAD_SERIALIZED_FLAG);
  EXPECT_EQ(loaded, nullptr);

  MemoryStream other;
  const uint8_t unknown[] = {99, 0};
  ASSERT_EQ(other.WriteAt(0, unknown, sizeof unknown, &count), QEL_OK);
  EXPECT_EQ(LoadSavedStream(&other, &transfer, &loaded), QEL_E_NOT_SUPPORTED);

  // A saved file handle without the transfer that carries it cannot be loaded.
  MemoryStream truncated;
  const uint8_t openFile[] = {4, 0, 1};
  ASSERT_EQ(truncated.WriteAt(0, openFile, sizeof openFile, &count), QEL_OK);
  HandleTransfer empty;
  EXPECT_EQ(LoadSavedStream(&truncated, &empty, &loaded), QEL_E_NO_MORE_ITEMS);
}

TEST_F(SavedStreamTest, WindowOverAFileStreamRoundTrips) {
  FileStream file;
  ASSERT_EQ(file.OpenFile(path_.c_str(), kFileOpenExisting, 1, 1, 0), QEL_OK);
  WindowStream window(&file, 2, 6);
  MemoryStream saved;
  HandleTransfer transfer;
  ASSERT_EQ(window.Save(&saved, &transfer), QEL_OK);
  ASSERT_EQ(saved.Seek(0, QEL_SEEK_BEGIN), QEL_OK);
  IStream* loaded = nullptr;
  ASSERT_EQ(LoadSavedStream(&saved, &transfer, &loaded), QEL_OK);
  uint64_t size = 0;
  ASSERT_EQ(loaded->GetSize(&size), QEL_OK);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(Read(loaded, 0, 8), "2345");
  loaded->Destroy(&kLibraryHeap);  // takes its loaded file stream with it
}

TEST_F(SavedStreamTest, MemoryStreamThroughTheLoader) {
  MemoryStream original, saved;
  uint32_t count = 0;
  ASSERT_EQ(original.WriteAt(0, "bytes", 5, &count), QEL_OK);
  ASSERT_EQ(original.Save(&saved, nullptr), QEL_OK);
  ASSERT_EQ(saved.Seek(0, QEL_SEEK_BEGIN), QEL_OK);
  IStream* loaded = nullptr;
  ASSERT_EQ(LoadSavedStream(&saved, nullptr, &loaded), QEL_OK);
  EXPECT_EQ(Read(loaded, 0, 5), "bytes");
  loaded->Destroy(&kLibraryHeap);
}

}  // namespace
}  // namespace qel
