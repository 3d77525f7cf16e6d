// Files and directories of the NT stand-in: creation and opening, reading and writing,
// information classes and directory listings, with Windows' documented statuses. Files are
// Linux file descriptors; sharing modes and delete-on-close hold among this process's handles.
// What Linux does not keep (creation time, a change time that was set, DOS attributes) lives in
// "user.*" extended attributes; where a file system refuses them the read-only attribute falls
// back to the owner's write permission and the other attributes read as not set.
//
// Every call completes before it returns (STATUS_PENDING is never returned). Records are those of
// 32-bit Windows; the tables beside them give offsets and sizes.
#pragma once

#include "platform/nt_object.h"

// How a request ended: the status and a call-specific count (bytes moved, create outcome).
//
//   offset size field
//        0    4 Status (or Pointer)
//        4    4 Information
typedef struct IO_STATUS_BLOCK {
  union {
    NTSTATUS Status;
    PVOID Pointer;
  } u;
  ULONG_PTR Information;
} IO_STATUS_BLOCK, *PIO_STATUS_BLOCK;

// Completion routine type of the I/O calls. The stand-in never queues it: every call
// completes synchronously.
typedef void (*PIO_APC_ROUTINE)(PVOID context, PIO_STATUS_BLOCK ioStatus, ULONG reserved);

// File access rights (directories read FILE_LIST_DIRECTORY for FILE_READ_DATA and so on).
#define FILE_READ_DATA 0x0001u
#define FILE_LIST_DIRECTORY 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_ADD_FILE 0x0002u
#define FILE_APPEND_DATA 0x0004u
#define FILE_ADD_SUBDIRECTORY 0x0004u
#define FILE_READ_EA 0x0008u
#define FILE_WRITE_EA 0x0010u
#define FILE_EXECUTE 0x0020u
#define FILE_TRAVERSE 0x0020u
#define FILE_DELETE_CHILD 0x0040u
#define FILE_READ_ATTRIBUTES 0x0080u
#define FILE_WRITE_ATTRIBUTES 0x0100u
#define FILE_ALL_ACCESS 0x001F01FFu
#define FILE_GENERIC_READ 0x00120089u
#define FILE_GENERIC_WRITE 0x00120116u
#define FILE_GENERIC_EXECUTE 0x001200A0u

// Share modes.
#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define FILE_SHARE_DELETE 0x4u
#define FILE_SHARE_VALID_FLAGS 0x7u

// Create dispositions, and what IO_STATUS_BLOCK.Information reports after a create.
#define FILE_SUPERSEDE 0u
#define FILE_OPEN 1u
#define FILE_CREATE 2u
#define FILE_OPEN_IF 3u
#define FILE_OVERWRITE 4u
#define FILE_OVERWRITE_IF 5u
#define FILE_SUPERSEDED 0u
#define FILE_OPENED 1u
#define FILE_CREATED 2u
#define FILE_OVERWRITTEN 3u
#define FILE_EXISTS 4u
#define FILE_DOES_NOT_EXIST 5u

// Create options.
#define FILE_DIRECTORY_FILE 0x00000001u
#define FILE_WRITE_THROUGH 0x00000002u
#define FILE_SEQUENTIAL_ONLY 0x00000004u
#define FILE_NO_INTERMEDIATE_BUFFERING 0x00000008u
#define FILE_SYNCHRONOUS_IO_ALERT 0x00000010u
#define FILE_SYNCHRONOUS_IO_NONALERT 0x00000020u
#define FILE_NON_DIRECTORY_FILE 0x00000040u
#define FILE_CREATE_TREE_CONNECTION 0x00000080u
#define FILE_COMPLETE_IF_OPLOCKED 0x00000100u
#define FILE_NO_EA_KNOWLEDGE 0x00000200u
#define FILE_OPEN_REMOTE_INSTANCE 0x00000400u
#define FILE_RANDOM_ACCESS 0x00000800u
#define FILE_DELETE_ON_CLOSE 0x00001000u
#define FILE_OPEN_BY_FILE_ID 0x00002000u
#define FILE_OPEN_FOR_BACKUP_INTENT 0x00004000u
#define FILE_NO_COMPRESSION 0x00008000u
#define FILE_RESERVE_OPFILTER 0x00100000u
#define FILE_OPEN_REPARSE_POINT 0x00200000u
#define FILE_OPEN_NO_RECALL 0x00400000u
#define FILE_OPEN_FOR_FREE_SPACE_QUERY 0x00800000u
#define FILE_VALID_OPTION_FLAGS 0x00FFFFFFu

// File attributes.
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_DEVICE 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_SPARSE_FILE 0x00000200u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800u
#define FILE_ATTRIBUTE_OFFLINE 0x00001000u
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x00002000u
#define FILE_ATTRIBUTE_ENCRYPTED 0x00004000u

// Reparse tags reported for Linux symbolic links (and understood in MoveFile's check).
#define IO_REPARSE_TAG_MOUNT_POINT 0xA0000003u
#define IO_REPARSE_TAG_SYMLINK 0xA000000Cu

// The special byte offsets of ZwReadFile/ZwWriteFile (LowPart; HighPart is -1).
#define FILE_WRITE_TO_END_OF_FILE 0xFFFFFFFFu
#define FILE_USE_FILE_POINTER_POSITION 0xFFFFFFFEu

// Information classes the stand-in answers (query Q, set S, directory listing D).
typedef enum FILE_INFORMATION_CLASS {
  FileDirectoryInformation = 1,         // D
  FileFullDirectoryInformation = 2,     // D
  FileBothDirectoryInformation = 3,     // D
  FileBasicInformation = 4,             // Q S
  FileStandardInformation = 5,          // Q
  FileInternalInformation = 6,          // Q
  FileEaInformation = 7,                // Q
  FileAccessInformation = 8,            // Q
  FileNameInformation = 9,              // Q
  FileRenameInformation = 10,           // S
  FileLinkInformation = 11,             // S
  FileNamesInformation = 12,            // D
  FileDispositionInformation = 13,      // S
  FilePositionInformation = 14,         // Q S
  FileAllocationInformation = 19,       // S
  FileEndOfFileInformation = 20,        // S
  FileNetworkOpenInformation = 34,      // Q
  FileAttributeTagInformation = 35,     // Q
  FileMaximumInformation = 76,
  // Callers pass any 32-bit number; these two make every value a valid one of the type.
  FileInformationClassLowest_ = -0x7FFFFFFF - 1,
  FileInformationClassHighest_ = 0x7FFFFFFF
} FILE_INFORMATION_CLASS;

// Times are 100-nanosecond units since 1601-01-01 UTC. In a set request 0 and -1 leave a time
// as it is, as do FileAttributes 0.
//
//   offset size field
//        0    8 CreationTime
//        8    8 LastAccessTime
//       16    8 LastWriteTime
//       24    8 ChangeTime
//       32    4 FileAttributes
//       36    4 (padding)
typedef struct FILE_BASIC_INFORMATION {
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  ULONG FileAttributes;
} FILE_BASIC_INFORMATION, *PFILE_BASIC_INFORMATION;

//   offset size field
//        0    8 AllocationSize
//        8    8 EndOfFile
//       16    4 NumberOfLinks
//       20    1 DeletePending
//       21    1 Directory
//       22    2 (padding)
typedef struct FILE_STANDARD_INFORMATION {
  LARGE_INTEGER AllocationSize;
  LARGE_INTEGER EndOfFile;
  ULONG NumberOfLinks;
  BOOLEAN DeletePending;
  BOOLEAN Directory;
} FILE_STANDARD_INFORMATION, *PFILE_STANDARD_INFORMATION;

typedef struct FILE_INTERNAL_INFORMATION {
  LARGE_INTEGER IndexNumber;
} FILE_INTERNAL_INFORMATION;

typedef struct FILE_EA_INFORMATION {
  ULONG EaSize;
} FILE_EA_INFORMATION;

typedef struct FILE_ACCESS_INFORMATION {
  ACCESS_MASK AccessFlags;
} FILE_ACCESS_INFORMATION;

// The file's path on its volume ("\tmp\x" for "\??\C:\tmp\x"), not terminated. When the buffer
// is too small the call gives STATUS_BUFFER_OVERFLOW, the full FileNameLength and as much of
// the name as fits.
//
//   offset size field
//        0    4 FileNameLength (bytes)
//        4    n FileName
typedef struct FILE_NAME_INFORMATION {
  ULONG FileNameLength;
  WCHAR FileName[1];
} FILE_NAME_INFORMATION, *PFILE_NAME_INFORMATION;

// Rename and hard-link requests. FileName is an NT name ("\??\C:\x"), a name relative to
// RootDirectory, or (RootDirectory null, no "\" in it) a new name in the same directory.
//
//   offset size field
//        0    1 ReplaceIfExists
//        1    3 (padding)
//        4    4 RootDirectory
//        8    4 FileNameLength (bytes)
//       12    n FileName
typedef struct FILE_RENAME_INFORMATION {
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  ULONG FileNameLength;
  WCHAR FileName[1];
} FILE_RENAME_INFORMATION, *PFILE_RENAME_INFORMATION, FILE_LINK_INFORMATION,
    *PFILE_LINK_INFORMATION;

// One byte: TRUE marks the file for deletion when its last handle closes, FALSE unmarks it.
typedef struct FILE_DISPOSITION_INFORMATION {
  BOOLEAN DeleteFile;
} FILE_DISPOSITION_INFORMATION;

typedef struct FILE_POSITION_INFORMATION {
  LARGE_INTEGER CurrentByteOffset;
} FILE_POSITION_INFORMATION;

typedef struct FILE_END_OF_FILE_INFORMATION {
  LARGE_INTEGER EndOfFile;
} FILE_END_OF_FILE_INFORMATION;

typedef struct FILE_ALLOCATION_INFORMATION {
  LARGE_INTEGER AllocationSize;
} FILE_ALLOCATION_INFORMATION;

//   offset size field
//        0   32 CreationTime, LastAccessTime, LastWriteTime, ChangeTime
//       32    8 AllocationSize
//       40    8 EndOfFile
//       48    4 FileAttributes
//       52    4 (padding)
typedef struct FILE_NETWORK_OPEN_INFORMATION {
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  LARGE_INTEGER AllocationSize;
  LARGE_INTEGER EndOfFile;
  ULONG FileAttributes;
} FILE_NETWORK_OPEN_INFORMATION;

typedef struct FILE_ATTRIBUTE_TAG_INFORMATION {
  ULONG FileAttributes;
  ULONG ReparseTag;
} FILE_ATTRIBUTE_TAG_INFORMATION;

// Directory listing records. Records are 8-byte aligned; NextEntryOffset is 0 on the last one.
// Names are not terminated. Short names are always empty (a volume without 8.3 names); EaSize
// holds the reparse tag of a reparse point.
//
//   offset size field (FILE_BOTH_DIR_INFORMATION)
//        0    4 NextEntryOffset
//        4    4 FileIndex
//        8   32 CreationTime, LastAccessTime, LastWriteTime, ChangeTime
//       40    8 EndOfFile
//       48    8 AllocationSize
//       56    4 FileAttributes
//       60    4 FileNameLength (bytes)
//       64    4 EaSize
//       68    1 ShortNameLength (bytes)
//       70   24 ShortName
//       94    n FileName
typedef struct FILE_BOTH_DIR_INFORMATION {
  ULONG NextEntryOffset;
  ULONG FileIndex;
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  LARGE_INTEGER EndOfFile;
  LARGE_INTEGER AllocationSize;
  ULONG FileAttributes;
  ULONG FileNameLength;
  ULONG EaSize;
  int8_t ShortNameLength;
  WCHAR ShortName[12];
  WCHAR FileName[1];
} FILE_BOTH_DIR_INFORMATION, *PFILE_BOTH_DIR_INFORMATION;

// FILE_BOTH_DIR_INFORMATION up to FileNameLength, then FileName at 64.
typedef struct FILE_DIRECTORY_INFORMATION {
  ULONG NextEntryOffset;
  ULONG FileIndex;
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  LARGE_INTEGER EndOfFile;
  LARGE_INTEGER AllocationSize;
  ULONG FileAttributes;
  ULONG FileNameLength;
  WCHAR FileName[1];
} FILE_DIRECTORY_INFORMATION;

// FILE_BOTH_DIR_INFORMATION up to EaSize, then FileName at 68.
typedef struct FILE_FULL_DIR_INFORMATION {
  ULONG NextEntryOffset;
  ULONG FileIndex;
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  LARGE_INTEGER EndOfFile;
  LARGE_INTEGER AllocationSize;
  ULONG FileAttributes;
  ULONG FileNameLength;
  ULONG EaSize;
  WCHAR FileName[1];
} FILE_FULL_DIR_INFORMATION;

//   offset size field
//        0    4 NextEntryOffset
//        4    4 FileIndex
//        8    4 FileNameLength
//       12    n FileName
typedef struct FILE_NAMES_INFORMATION {
  ULONG NextEntryOffset;
  ULONG FileIndex;
  ULONG FileNameLength;
  WCHAR FileName[1];
} FILE_NAMES_INFORMATION;

#ifdef __cplusplus
static_assert(sizeof(IO_STATUS_BLOCK) == 8, "IO_STATUS_BLOCK is 8 bytes on i386");
static_assert(sizeof(FILE_BASIC_INFORMATION) == 40, "FILE_BASIC_INFORMATION is 40 bytes");
static_assert(offsetof(FILE_BASIC_INFORMATION, FileAttributes) == 32, "FileAttributes at 32");
static_assert(sizeof(FILE_STANDARD_INFORMATION) == 24, "FILE_STANDARD_INFORMATION is 24 bytes");
static_assert(offsetof(FILE_STANDARD_INFORMATION, DeletePending) == 20, "DeletePending at 20");
static_assert(offsetof(FILE_STANDARD_INFORMATION, Directory) == 21, "Directory at 21");
static_assert(sizeof(FILE_NAME_INFORMATION) == 8, "FILE_NAME_INFORMATION is 8 bytes");
static_assert(offsetof(FILE_NAME_INFORMATION, FileName) == 4, "FileName at 4");
static_assert(sizeof(FILE_RENAME_INFORMATION) == 16, "FILE_RENAME_INFORMATION is 16 bytes");
static_assert(offsetof(FILE_RENAME_INFORMATION, RootDirectory) == 4, "RootDirectory at 4");
static_assert(offsetof(FILE_RENAME_INFORMATION, FileNameLength) == 8, "FileNameLength at 8");
static_assert(offsetof(FILE_RENAME_INFORMATION, FileName) == 12, "FileName at 12");
static_assert(sizeof(FILE_DISPOSITION_INFORMATION) == 1, "FILE_DISPOSITION_INFORMATION is 1 byte");
static_assert(sizeof(FILE_END_OF_FILE_INFORMATION) == 8, "FILE_END_OF_FILE_INFORMATION is 8");
static_assert(sizeof(FILE_NETWORK_OPEN_INFORMATION) == 56, "FILE_NETWORK_OPEN_INFORMATION is 56");
static_assert(sizeof(FILE_ATTRIBUTE_TAG_INFORMATION) == 8, "FILE_ATTRIBUTE_TAG_INFORMATION is 8");
static_assert(offsetof(FILE_BOTH_DIR_INFORMATION, CreationTime) == 8, "CreationTime at 8");
static_assert(offsetof(FILE_BOTH_DIR_INFORMATION, EndOfFile) == 40, "EndOfFile at 40");
static_assert(offsetof(FILE_BOTH_DIR_INFORMATION, FileAttributes) == 56, "FileAttributes at 56");
static_assert(offsetof(FILE_BOTH_DIR_INFORMATION, FileNameLength) == 60, "FileNameLength at 60");
static_assert(offsetof(FILE_BOTH_DIR_INFORMATION, EaSize) == 64, "EaSize at 64");
static_assert(offsetof(FILE_BOTH_DIR_INFORMATION, ShortNameLength) == 68, "ShortNameLength at 68");
static_assert(offsetof(FILE_BOTH_DIR_INFORMATION, ShortName) == 70, "ShortName at 70");
static_assert(offsetof(FILE_BOTH_DIR_INFORMATION, FileName) == 94, "FileName at 94");
static_assert(sizeof(FILE_BOTH_DIR_INFORMATION) == 96, "FILE_BOTH_DIR_INFORMATION is 96 bytes");
static_assert(offsetof(FILE_DIRECTORY_INFORMATION, FileName) == 64, "FileName at 64");
static_assert(offsetof(FILE_FULL_DIR_INFORMATION, FileName) == 68, "FileName at 68");
static_assert(offsetof(FILE_NAMES_INFORMATION, FileName) == 12, "FileName at 12");
#endif

// Opens or creates a file or directory. Dispositions, options and statuses are Windows':
// STATUS_OBJECT_NAME_NOT_FOUND (missing file), STATUS_OBJECT_PATH_NOT_FOUND (missing
// directory on the way), STATUS_OBJECT_NAME_COLLISION (FILE_CREATE of an existing name, or
// replacing a directory), STATUS_FILE_IS_A_DIRECTORY (FILE_NON_DIRECTORY_FILE on a directory),
// STATUS_NOT_A_DIRECTORY (FILE_DIRECTORY_FILE on a file), STATUS_SHARING_VIOLATION (a handle of
// this process does not share what is asked, or this open does not share what a handle has),
// STATUS_DELETE_PENDING, STATUS_ACCESS_DENIED (Linux permissions; write access to a read-only
// file), STATUS_CANNOT_DELETE (delete-on-close of a read-only file), STATUS_PRIVILEGE_NOT_HELD
// (ACCESS_SYSTEM_SECURITY), STATUS_INVALID_PARAMETER (bad combinations, including
// FILE_DELETE_ON_CLOSE without DELETE and synchronous I/O without SYNCHRONIZE),
// STATUS_OBJECT_NAME_INVALID (empty, ".", ".." or wildcard components; stream names),
// STATUS_BAD_NETWORK_PATH ("\??\UNC\..."). Information receives FILE_CREATED, FILE_OPENED,
// FILE_OVERWRITTEN or FILE_SUPERSEDED. New files get FileAttributes | ARCHIVE. Extended
// attributes are not supported (STATUS_EAS_NOT_SUPPORTED when a buffer is given).
QEL_NT_API NTSTATUS ZwCreateFile(HANDLE* fileHandle, ACCESS_MASK desiredAccess,
                                 OBJECT_ATTRIBUTES* objectAttributes, IO_STATUS_BLOCK* ioStatus,
                                 LARGE_INTEGER* allocationSize, ULONG fileAttributes,
                                 ULONG shareAccess, ULONG createDisposition, ULONG createOptions,
                                 PVOID eaBuffer, ULONG eaLength);
// ZwCreateFile with FILE_OPEN, no attributes and no extended attributes.
QEL_NT_API NTSTATUS ZwOpenFile(HANDLE* fileHandle, ACCESS_MASK desiredAccess,
                               OBJECT_ATTRIBUTES* objectAttributes, IO_STATUS_BLOCK* ioStatus,
                               ULONG shareAccess, ULONG openOptions);

// Reads at `byteOffset`, or at the handle's position when it is null or
// FILE_USE_FILE_POINTER_POSITION (synchronous handles only: an asynchronous handle needs an
// offset). Synchronous handles move their position past the data. STATUS_END_OF_FILE when the
// offset is at or beyond the end (Information 0); a short read at the end succeeds with the
// count. STATUS_ACCESS_DENIED without FILE_READ_DATA; STATUS_INVALID_DEVICE_REQUEST on a
// directory. `event`, `apcRoutine` and `key` are accepted and not used.
QEL_NT_API NTSTATUS ZwReadFile(HANDLE fileHandle, HANDLE event, PIO_APC_ROUTINE apcRoutine,
                               PVOID apcContext, IO_STATUS_BLOCK* ioStatus, PVOID buffer,
                               ULONG length, LARGE_INTEGER* byteOffset, ULONG* key);
// Writes at `byteOffset` (or the position, as for reads); FILE_WRITE_TO_END_OF_FILE and
// handles with FILE_APPEND_DATA but not FILE_WRITE_DATA write at the end of file.
// STATUS_ACCESS_DENIED without write access; STATUS_DISK_FULL when the volume is full.
QEL_NT_API NTSTATUS ZwWriteFile(HANDLE fileHandle, HANDLE event, PIO_APC_ROUTINE apcRoutine,
                                PVOID apcContext, IO_STATUS_BLOCK* ioStatus, const void* buffer,
                                ULONG length, LARGE_INTEGER* byteOffset, ULONG* key);
// Forces written data to the disk. STATUS_ACCESS_DENIED without write access.
QEL_NT_API NTSTATUS ZwFlushBuffersFile(HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus);

// Information about an open file. Unsupported classes give STATUS_INVALID_INFO_CLASS, a
// buffer smaller than the class's record STATUS_INFO_LENGTH_MISMATCH (FileNameInformation:
// STATUS_BUFFER_OVERFLOW with as much as fits), a missing right STATUS_ACCESS_DENIED
// (FILE_READ_ATTRIBUTES for basic, network-open and attribute-tag information).
QEL_NT_API NTSTATUS ZwQueryInformationFile(HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus,
                                           PVOID information, ULONG length,
                                           FILE_INFORMATION_CLASS informationClass);
// Changes an open file. Basic: FILE_WRITE_ATTRIBUTES. Rename: DELETE; collisions give
// STATUS_OBJECT_NAME_COLLISION unless ReplaceIfExists, replacing a directory, a read-only file
// or a file open in this process gives STATUS_ACCESS_DENIED, as does renaming a directory with
// open handles inside it; another volume (Linux EXDEV)
// STATUS_NOT_SAME_DEVICE. Link: as rename without DELETE; a directory gives
// STATUS_FILE_IS_A_DIRECTORY. Disposition: DELETE; STATUS_CANNOT_DELETE for a read-only file,
// STATUS_DIRECTORY_NOT_EMPTY for a directory with entries. End of file: FILE_WRITE_DATA;
// STATUS_USER_MAPPED_FILE when a mapped view would be cut.
QEL_NT_API NTSTATUS ZwSetInformationFile(HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus,
                                         PVOID information, ULONG length,
                                         FILE_INFORMATION_CLASS informationClass);
// Basic information of a named file without opening a handle. A symbolic link answers for
// itself (FILE_ATTRIBUTE_REPARSE_POINT). Name statuses as ZwCreateFile.
QEL_NT_API NTSTATUS ZwQueryAttributesFile(OBJECT_ATTRIBUTES* objectAttributes,
                                          FILE_BASIC_INFORMATION* information);

// Lists a directory opened with FILE_LIST_DIRECTORY. The pattern (`fileName`; null or empty
// means "*") of the first call is kept for the whole scan; NT wildcards "*", "?" and the DOS
// wildcards "<", ">", '"' match case-insensitively. "." and ".." come first, then the names in
// case-insensitive order. STATUS_NO_SUCH_FILE when the first call of a scan (or a restarted
// scan) matches nothing, STATUS_NO_MORE_FILES at the end. Records that do not fit stay for the
// next call; when not even one fits the call gives STATUS_BUFFER_OVERFLOW with the fixed part
// and as much of the name as fits, and the entry stays. A buffer below the fixed part of one
// record gives STATUS_INFO_LENGTH_MISMATCH.
QEL_NT_API NTSTATUS ZwQueryDirectoryFile(HANDLE fileHandle, HANDLE event,
                                         PIO_APC_ROUTINE apcRoutine, PVOID apcContext,
                                         IO_STATUS_BLOCK* ioStatus, PVOID fileInformation,
                                         ULONG length, FILE_INFORMATION_CLASS informationClass,
                                         BOOLEAN returnSingleEntry, PUNICODE_STRING fileName,
                                         BOOLEAN restartScan);
