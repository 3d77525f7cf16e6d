// Volume information of the NT stand-in: record layouts, sizes that agree with Linux, serial
// numbers that tell volumes apart, and the buffer checks.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include "nt_test_util.h"
#include "platform/nt_status.h"
#include "platform/nt_volume.h"

namespace qelnt_test {
namespace {

// Returns the call's status and, on request, io.Information. io starts zeroed, so written reads 0
// when the call sets nothing.
NTSTATUS QueryVolume(HANDLE h, void* buffer, ULONG length, FS_INFORMATION_CLASS c, ULONG_PTR* written = nullptr) {
  IO_STATUS_BLOCK io{};
  NTSTATUS status = ZwQueryVolumeInformationFile(h, &io, buffer, length, c);
  if (written != nullptr) *written = io.Information;
  return status;
}

TEST(VolumeTest, InformationClasses) {
  TempDir dir;
  WriteAll(dir / "f", "x");
  // SYNCHRONIZE alone is enough for every volume query in this test.
  Opened f = Create(dir / "f", SYNCHRONIZE, 7, FILE_OPEN);
  ASSERT_EQ(f.status, STATUS_SUCCESS);
  uint8_t buffer[128];

  FILE_FS_DEVICE_INFORMATION device{};
  ASSERT_EQ(QueryVolume(f.handle, &device, sizeof device, FileFsDeviceInformation), STATUS_SUCCESS);
  EXPECT_EQ(device.DeviceType, FILE_DEVICE_DISK);
  EXPECT_EQ(device.Characteristics & FILE_REMOVABLE_MEDIA, 0u);

  FILE_FS_SIZE_INFORMATION size{};
  ASSERT_EQ(QueryVolume(f.handle, &size, sizeof size, FileFsSizeInformation), STATUS_SUCCESS);
  struct statvfs fs;
  ASSERT_EQ(statvfs(dir.path().c_str(), &fs), 0);
  // The volume's size in bytes, computed as units × sectors per unit × bytes per sector, must
  // equal Linux's f_blocks × f_frsize.
  EXPECT_EQ(static_cast<uint64_t>(size.TotalAllocationUnits.QuadPart) * size.SectorsPerAllocationUnit *
                size.BytesPerSector,
            static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize);

  ULONG_PTR written = 0;
  // The attribute record has a 12-byte fixed part followed by the name, so written is 12 plus the
  // name's length in bytes. The length is halved to get the unit count for A.
  ASSERT_EQ(QueryVolume(f.handle, buffer, 24, FileFsAttributeInformation, &written), STATUS_SUCCESS);
  auto* attributes = reinterpret_cast<FILE_FS_ATTRIBUTE_INFORMATION*>(buffer);
  EXPECT_EQ(attributes->MaximumComponentNameLength, 255);
  EXPECT_NE(A(attributes->FileSystemName, attributes->FileSystemNameLength / 2), "NTFS");
  EXPECT_EQ(written, 12 + attributes->FileSystemNameLength);
  // 13 bytes hold the fixed part but not the whole name, which gives STATUS_BUFFER_OVERFLOW rather
  // than a length mismatch.
  EXPECT_EQ(QueryVolume(f.handle, buffer, 13, FileFsAttributeInformation, &written), STATUS_BUFFER_OVERFLOW);

  // volume aliases buffer, so after the query on g it shows g's serial, not f's.
  FILE_FS_VOLUME_INFORMATION& volume = *reinterpret_cast<FILE_FS_VOLUME_INFORMATION*>(buffer);
  ASSERT_EQ(QueryVolume(f.handle, buffer, 88, FileFsVolumeInformation), STATUS_SUCCESS);
  EXPECT_EQ(volume.SupportsObjects, 0);
  ULONG serial = volume.VolumeSerialNumber;
  struct stat shm, tmp;
  // Runs only where /dev/shm and /tmp are different devices. A file under /dev/shm must then
  // report a serial different from f's.
  if (stat("/dev/shm", &shm) == 0 && stat("/tmp", &tmp) == 0 && shm.st_dev != tmp.st_dev) {
    TempDir other("/dev/shm");
    WriteAll(other / "g", "y");
    Opened g = Create(other / "g", SYNCHRONIZE, 7, FILE_OPEN);
    ASSERT_EQ(QueryVolume(g.handle, buffer, 88, FileFsVolumeInformation), STATUS_SUCCESS);
    EXPECT_NE(volume.VolumeSerialNumber, serial);
  }

  EXPECT_EQ(QueryVolume(f.handle, buffer, sizeof buffer, FileFsObjectIdInformation), STATUS_INVALID_INFO_CLASS);
  // FileFsSizeInformation is accepted at 24 bytes above, and one byte less is refused.
  EXPECT_EQ(QueryVolume(f.handle, buffer, 23, FileFsSizeInformation), STATUS_INFO_LENGTH_MISMATCH);
  EXPECT_EQ(QueryVolume(f.handle, buffer, 128, static_cast<FS_INFORMATION_CLASS>(99)), STATUS_INVALID_INFO_CLASS);
  EXPECT_EQ(QueryVolume(nullptr, buffer, 24, FileFsSizeInformation), STATUS_INVALID_HANDLE);
  // With a valid handle, a null buffer gives STATUS_ACCESS_VIOLATION.
  EXPECT_EQ(QueryVolume(f.handle, nullptr, 24, FileFsSizeInformation), STATUS_ACCESS_VIOLATION);
}

}  // namespace
}  // namespace qelnt_test
