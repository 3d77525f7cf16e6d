// Volume information of the NT stand-in: a volume is the Linux file system holding the file.
// Serial numbers come from the Linux device number, sizes from statvfs; the file-system name is a
// short Linux name ("EXT4", "TMPFS", "BTRFS", "XFS", "OVL", "NFS", or "LINUX"), never "NTFS",
// and no volume supports object identifiers.
#pragma once

#include "platform/nt_file.h"

typedef enum FS_INFORMATION_CLASS {
  FileFsVolumeInformation = 1,
  FileFsSizeInformation = 3,
  FileFsDeviceInformation = 4,
  FileFsAttributeInformation = 5,
  FileFsFullSizeInformation = 7,
  FileFsObjectIdInformation = 8,
  FileFsMaximumInformation = 16,
  // Callers pass any 32-bit number; these two make every value a valid one of the type.
  FsInformationClassLowest_ = -0x7FFFFFFF - 1,
  FsInformationClassHighest_ = 0x7FFFFFFF
} FS_INFORMATION_CLASS;

//   offset size field
//        0    8 VolumeCreationTime
//        8    4 VolumeSerialNumber
//       12    4 VolumeLabelLength (bytes)
//       16    1 SupportsObjects
//       18    n VolumeLabel
typedef struct FILE_FS_VOLUME_INFORMATION {
  LARGE_INTEGER VolumeCreationTime;
  ULONG VolumeSerialNumber;
  ULONG VolumeLabelLength;
  BOOLEAN SupportsObjects;
  WCHAR VolumeLabel[1];
} FILE_FS_VOLUME_INFORMATION;

typedef struct FILE_FS_SIZE_INFORMATION {
  LARGE_INTEGER TotalAllocationUnits;
  LARGE_INTEGER AvailableAllocationUnits;
  ULONG SectorsPerAllocationUnit;
  ULONG BytesPerSector;
} FILE_FS_SIZE_INFORMATION;

typedef struct FILE_FS_FULL_SIZE_INFORMATION {
  LARGE_INTEGER TotalAllocationUnits;
  LARGE_INTEGER CallerAvailableAllocationUnits;
  LARGE_INTEGER ActualAvailableAllocationUnits;
  ULONG SectorsPerAllocationUnit;
  ULONG BytesPerSector;
} FILE_FS_FULL_SIZE_INFORMATION;

#define FILE_DEVICE_DISK 0x00000007u
#define FILE_DEVICE_NULL 0x00000015u
#define FILE_REMOVABLE_MEDIA 0x00000001u
#define FILE_REMOTE_DEVICE 0x00000010u

typedef struct FILE_FS_DEVICE_INFORMATION {
  ULONG DeviceType;
  ULONG Characteristics;
} FILE_FS_DEVICE_INFORMATION;

// File-system attribute flags.
#define FILE_CASE_SENSITIVE_SEARCH 0x00000001u
#define FILE_CASE_PRESERVED_NAMES 0x00000002u
#define FILE_UNICODE_ON_DISK 0x00000004u
#define FILE_PERSISTENT_ACLS 0x00000008u
#define FILE_SUPPORTS_REPARSE_POINTS 0x00000080u
#define FILE_SUPPORTS_OBJECT_IDS 0x00010000u
#define FILE_SUPPORTS_HARD_LINKS 0x00400000u

//   offset size field
//        0    4 FileSystemAttributes
//        4    4 MaximumComponentNameLength
//        8    4 FileSystemNameLength (bytes)
//       12    n FileSystemName
typedef struct FILE_FS_ATTRIBUTE_INFORMATION {
  ULONG FileSystemAttributes;
  LONG MaximumComponentNameLength;
  ULONG FileSystemNameLength;
  WCHAR FileSystemName[1];
} FILE_FS_ATTRIBUTE_INFORMATION;

#ifdef __cplusplus
static_assert(sizeof(FILE_FS_VOLUME_INFORMATION) == 24, "FILE_FS_VOLUME_INFORMATION is 24 bytes");
static_assert(offsetof(FILE_FS_VOLUME_INFORMATION, SupportsObjects) == 16, "SupportsObjects at 16");
static_assert(offsetof(FILE_FS_VOLUME_INFORMATION, VolumeLabel) == 18, "VolumeLabel at 18");
static_assert(sizeof(FILE_FS_SIZE_INFORMATION) == 24, "FILE_FS_SIZE_INFORMATION is 24 bytes");
static_assert(sizeof(FILE_FS_FULL_SIZE_INFORMATION) == 32, "FILE_FS_FULL_SIZE_INFORMATION is 32 bytes");
static_assert(sizeof(FILE_FS_DEVICE_INFORMATION) == 8, "FILE_FS_DEVICE_INFORMATION is 8 bytes");
static_assert(offsetof(FILE_FS_ATTRIBUTE_INFORMATION, FileSystemName) == 12, "FileSystemName at 12");
#endif

// Facts of the volume holding an open file (any access). Unsupported classes (object
// identifiers among them) give STATUS_INVALID_INFO_CLASS, a buffer below the fixed part
// STATUS_INFO_LENGTH_MISMATCH, a name that does not fit STATUS_BUFFER_OVERFLOW with what fits.
QEL_NT_API NTSTATUS ZwQueryVolumeInformationFile(HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus,
                                                 PVOID information, ULONG length,
                                                 FS_INFORMATION_CLASS informationClass);
