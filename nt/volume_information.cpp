// ZwQueryVolumeInformationFile over fstat and fstatvfs of the file's descriptor.
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

#include "call_trace.h"
#include "file_object.h"
#include "file_query.h"
#include "platform/nt_status.h"
#include "platform/nt_volume.h"
#include "status_from_errno.h"

namespace qelnt {
namespace {

// Gives the byte count of each class's fixed part. For a class ending in a variable-length name,
// this is the offset of that name; for the others, it is the whole structure. Unknown classes give
// 0.
ULONG FixedPart(FS_INFORMATION_CLASS c) {
  switch (c) {
    case FileFsVolumeInformation: return offsetof(FILE_FS_VOLUME_INFORMATION, VolumeLabel);
    case FileFsSizeInformation: return sizeof(FILE_FS_SIZE_INFORMATION);
    case FileFsDeviceInformation: return sizeof(FILE_FS_DEVICE_INFORMATION);
    case FileFsAttributeInformation: return offsetof(FILE_FS_ATTRIBUTE_INFORMATION, FileSystemName);
    case FileFsFullSizeInformation: return sizeof(FILE_FS_FULL_SIZE_INFORMATION);
    default: return 0;
  }
}

// Maps the statfs type of the mounted file system to the name reported; any type not listed is
// reported as LINUX.
const char* FileSystemName(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0xEF53: return "EXT4";
    case 0x01021994: return "TMPFS";
    case 0x9123683E: return "BTRFS";
    case 0x58465342: return "XFS";
    case 0x794C7630: return "OVL";
    case 0x6969: return "NFS";
    default: return "LINUX";
  }
}

NTSTATUS Query(FileObject& file, uint8_t* out, ULONG length, FS_INFORMATION_CLASS c, ULONG* written) {
  struct stat st;
  // fstat runs for every class, so a failing descriptor fails all of them, though only the volume
  // case uses the result.
  if (fstat(file.fd, &st) != 0) return StatusFromErrno(errno);
  switch (c) {
    case FileFsDeviceInformation: {
      // A device handle is reported as the null device and everything else as a disk.
      FILE_FS_DEVICE_INFORMATION device = {file.isDevice ? FILE_DEVICE_NULL : FILE_DEVICE_DISK, 0};
      std::memcpy(out, &device, sizeof device);
      *written = sizeof device;
      return STATUS_SUCCESS;
    }
    case FileFsVolumeInformation: {
      // Only the fixed part is cleared and written; with a zero label length, nothing follows it.
      std::memset(out, 0, FixedPart(c));
      auto* volume = reinterpret_cast<FILE_FS_VOLUME_INFORMATION*>(out);
      // XORs the high half of the 64-bit device number into the low half to form a 32-bit serial.
      volume->VolumeSerialNumber = static_cast<ULONG>(st.st_dev ^ (static_cast<uint64_t>(st.st_dev) >> 32));
      volume->VolumeLabelLength = 0;
      volume->SupportsObjects = 0;
      *written = FixedPart(c);
      return STATUS_SUCCESS;
    }
    case FileFsAttributeInformation: {
      struct statfs fs;
      if (fstatfs(file.fd, &fs) != 0) return StatusFromErrno(errno);
      const char* name = FileSystemName(fs.f_type);
      // The name is ASCII, so each character widens to one UTF-16 unit of two bytes.
      ULONG nameBytes = static_cast<ULONG>(std::strlen(name) * 2);
      auto* attributes = reinterpret_cast<FILE_FS_ATTRIBUTE_INFORMATION*>(out);
      attributes->FileSystemAttributes = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES |
                                         FILE_UNICODE_ON_DISK | FILE_PERSISTENT_ACLS |
                                         FILE_SUPPORTS_REPARSE_POINTS | FILE_SUPPORTS_HARD_LINKS;
      attributes->MaximumComponentNameLength = 255;
      // Holds the full name length even when the name is cut, so the caller can size a retry.
      attributes->FileSystemNameLength = nameBytes;
      // The room after the fixed part, rounded down to whole UTF-16 units. Example: a length of
      // the fixed part plus 5 leaves room 4, so only EX of EXT4 is copied and
      // STATUS_BUFFER_OVERFLOW is returned with FileSystemNameLength 8.
      ULONG room = (length - FixedPart(c)) & ~1u;
      ULONG copied = nameBytes < room ? nameBytes : room;
      for (ULONG i = 0; i < copied / 2; ++i) {
        WCHAR ch = static_cast<WCHAR>(name[i]);
        std::memcpy(out + FixedPart(c) + 2 * i, &ch, 2);
      }
      *written = FixedPart(c) + copied;
      return copied < nameBytes ? STATUS_BUFFER_OVERFLOW : STATUS_SUCCESS;
    }
    case FileFsSizeInformation:
    case FileFsFullSizeInformation: {
      struct statvfs fs;
      if (fstatvfs(file.fd, &fs) != 0) return StatusFromErrno(errno);
      // The fragment size is the allocation unit, with the block size as fallback when it is zero.
      // For example, 4096 gives 8 sectors of 512 bytes, and any unit below 512 counts as one
      // sector.
      ULONG unit = fs.f_frsize != 0 ? static_cast<ULONG>(fs.f_frsize) : static_cast<ULONG>(fs.f_bsize);
      ULONG sectors = unit >= 512 ? unit / 512 : 1;
      if (c == FileFsSizeInformation) {
        FILE_FS_SIZE_INFORMATION size{};
        size.TotalAllocationUnits.QuadPart = static_cast<int64_t>(fs.f_blocks);
        size.AvailableAllocationUnits.QuadPart = static_cast<int64_t>(fs.f_bavail);
        size.SectorsPerAllocationUnit = sectors;
        size.BytesPerSector = 512;
        std::memcpy(out, &size, sizeof size);
        *written = sizeof size;
      } else {
        FILE_FS_FULL_SIZE_INFORMATION size{};
        size.TotalAllocationUnits.QuadPart = static_cast<int64_t>(fs.f_blocks);
        // Caller-available counts the blocks open to unprivileged users, while actual-available
        // counts all free blocks.
        size.CallerAvailableAllocationUnits.QuadPart = static_cast<int64_t>(fs.f_bavail);
        size.ActualAvailableAllocationUnits.QuadPart = static_cast<int64_t>(fs.f_bfree);
        size.SectorsPerAllocationUnit = sectors;
        size.BytesPerSector = 512;
        std::memcpy(out, &size, sizeof size);
        *written = sizeof size;
      }
      return STATUS_SUCCESS;
    }
    default:
      return STATUS_INVALID_INFO_CLASS;
  }
}

}  // namespace
}  // namespace qelnt

using namespace qelnt;

NTSTATUS ZwQueryVolumeInformationFile(HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus, PVOID information,
                                      ULONG length, FS_INFORMATION_CLASS informationClass) {
  TraceCall call("ZwQueryVolumeInformationFile");
  call.InfoClass(informationClass);
  call.Length(length);
  return RunFileQuery(call, fileHandle, ioStatus, information, length,
                      FixedPart(informationClass), [&](FileObject& file, ULONG* written) {
                        return Query(file, static_cast<uint8_t*>(information), length,
                                     informationClass, written);
                      });
}
