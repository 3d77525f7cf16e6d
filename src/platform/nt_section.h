// Sections (file mappings) and views of the NT stand-in, and the system facts that govern them
// (page size 4096, allocation granularity 65536). Sections map Linux files with mmap; writes
// through a read-write view reach the file.
#pragma once

#include "platform/nt_file.h"

// Page protections.
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u

// Section allocation attributes.
#define SEC_COMMIT 0x08000000u
#define SEC_RESERVE 0x04000000u
#define SEC_IMAGE 0x01000000u

// Section access rights.
#define SECTION_QUERY 0x0001u
#define SECTION_MAP_WRITE 0x0002u
#define SECTION_MAP_READ 0x0004u
#define SECTION_MAP_EXECUTE 0x0008u
#define SECTION_EXTEND_SIZE 0x0010u
#define SECTION_ALL_ACCESS 0x000F001Fu

// How views are inherited by child processes (accepted and not used).
typedef enum SECTION_INHERIT { ViewShare = 1, ViewUnmap = 2 } SECTION_INHERIT;

// Creates a section over an open file (or, with a null file handle, over `maximumSize` bytes of
// memory). PAGE_READONLY needs FILE_READ_DATA on the file handle, PAGE_READWRITE also
// FILE_WRITE_DATA (else STATUS_ACCESS_DENIED). Without a maximum size the section is the file's
// size; an empty file gives STATUS_MAPPED_FILE_SIZE_ZERO. A maximum beyond the file's size
// extends a read-write file and gives STATUS_SECTION_TOO_BIG for a read-only one. Only
// SEC_COMMIT sections are made (SEC_IMAGE and SEC_RESERVE: STATUS_INVALID_PARAMETER); an
// unknown protection gives STATUS_INVALID_PAGE_PROTECTION; named sections are not supported
// (STATUS_NOT_SUPPORTED). The section stays valid after the file handle is closed.
QEL_NT_API NTSTATUS ZwCreateSection(HANDLE* sectionHandle, ACCESS_MASK desiredAccess,
                                    OBJECT_ATTRIBUTES* objectAttributes,
                                    LARGE_INTEGER* maximumSize, ULONG sectionPageProtection,
                                    ULONG allocationAttributes, HANDLE fileHandle);

// Maps a view of a section into the current process (the only process accepted: other handles
// give STATUS_INVALID_HANDLE). `sectionOffset` (optional) is rounded down to the allocation
// granularity, as Windows documents, and the view grows by the difference. `*viewSize` 0 maps
// to the section's end; a view beyond the end gives STATUS_INVALID_VIEW_SIZE. The size comes
// back rounded up to whole pages. A requested base (`*baseAddress` non-null) must be free and
// aligned to the granularity (STATUS_CONFLICTING_ADDRESSES, STATUS_MAPPED_ALIGNMENT).
// PAGE_READWRITE on a read-only section gives STATUS_SECTION_PROTECTION. Views keep their
// section alive after its handle is closed.
QEL_NT_API NTSTATUS ZwMapViewOfSection(HANDLE sectionHandle, HANDLE processHandle,
                                       PVOID* baseAddress, ULONG_PTR zeroBits, SIZE_T commitSize,
                                       LARGE_INTEGER* sectionOffset, SIZE_T* viewSize,
                                       SECTION_INHERIT inheritDisposition, ULONG allocationType,
                                       ULONG win32Protect);
// Unmaps the view containing `baseAddress`. STATUS_NOT_MAPPED_VIEW when no view contains it.
QEL_NT_API NTSTATUS ZwUnmapViewOfSection(HANDLE processHandle, PVOID baseAddress);
// Writes the pages of a mapped view back to its file. `*baseAddress` is rounded down to a page,
// `*regionSize` 0 means to the end of the view; both come back as flushed.
// STATUS_NOT_MAPPED_DATA when the address lies in no view.
QEL_NT_API NTSTATUS ZwFlushVirtualMemory(HANDLE processHandle, PVOID* baseAddress,
                                         SIZE_T* regionSize, IO_STATUS_BLOCK* ioStatus);

// Callers pass any 32-bit number; the two range values make every value a valid one of the type.
typedef enum SYSTEM_INFORMATION_CLASS {
  SystemBasicInformation = 0,
  SystemInformationClassLowest_ = -0x7FFFFFFF - 1,
  SystemInformationClassHighest_ = 0x7FFFFFFF
} SYSTEM_INFORMATION_CLASS;

//   offset size field
//        0    4 Reserved
//        4    4 TimerResolution (100 ns units)
//        8    4 PageSize
//       12    4 NumberOfPhysicalPages
//       16    4 LowestPhysicalPageNumber
//       20    4 HighestPhysicalPageNumber
//       24    4 AllocationGranularity
//       28    4 MinimumUserModeAddress
//       32    4 MaximumUserModeAddress
//       36    4 ActiveProcessorsAffinityMask
//       40    1 NumberOfProcessors
//       41    3 (padding)
typedef struct SYSTEM_BASIC_INFORMATION {
  ULONG Reserved;
  ULONG TimerResolution;
  ULONG PageSize;
  ULONG NumberOfPhysicalPages;
  ULONG LowestPhysicalPageNumber;
  ULONG HighestPhysicalPageNumber;
  ULONG AllocationGranularity;
  ULONG_PTR MinimumUserModeAddress;
  ULONG_PTR MaximumUserModeAddress;
  ULONG_PTR ActiveProcessorsAffinityMask;
  int8_t NumberOfProcessors;
} SYSTEM_BASIC_INFORMATION;

#ifdef __cplusplus
static_assert(sizeof(SYSTEM_BASIC_INFORMATION) == 44, "SYSTEM_BASIC_INFORMATION is 44 bytes");
static_assert(offsetof(SYSTEM_BASIC_INFORMATION, PageSize) == 8, "PageSize at 8");
static_assert(offsetof(SYSTEM_BASIC_INFORMATION, AllocationGranularity) == 24,
              "AllocationGranularity at 24");
#endif

// System facts. Only SystemBasicInformation is answered (others: STATUS_INVALID_INFO_CLASS); a
// length other than 44 gives STATUS_INFO_LENGTH_MISMATCH with the needed length in
// `returnLength` (optional).
QEL_NT_API NTSTATUS ZwQuerySystemInformation(SYSTEM_INFORMATION_CLASS informationClass,
                                             PVOID information, ULONG length,
                                             ULONG* returnLength);
