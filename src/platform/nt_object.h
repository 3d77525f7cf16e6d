// Object attributes, access rights and the calls that work on any handle of the NT stand-in.
// Handles are process-wide; NtCurrentProcess() is the pseudo handle of the running process.
#pragma once

#include "platform/nt_types.h"

// Attribute flags of OBJECT_ATTRIBUTES.Attributes.
#define OBJ_INHERIT 0x00000002u
#define OBJ_PERMANENT 0x00000010u
#define OBJ_EXCLUSIVE 0x00000020u
#define OBJ_CASE_INSENSITIVE 0x00000040u
#define OBJ_OPENIF 0x00000080u
#define OBJ_OPENLINK 0x00000100u
#define OBJ_KERNEL_HANDLE 0x00000200u

// Names an object: an absolute object-manager name ("\??\C:\x"), or a name relative to an
// open directory handle (RootDirectory), as Windows documents.
//
//   offset size field
//        0    4 Length (always 24)
//        4    4 RootDirectory
//        8    4 ObjectName
//       12    4 Attributes (OBJ_*)
//       16    4 SecurityDescriptor
//       20    4 SecurityQualityOfService
typedef struct OBJECT_ATTRIBUTES {
  ULONG Length;
  HANDLE RootDirectory;
  PUNICODE_STRING ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor;
  PVOID SecurityQualityOfService;
} OBJECT_ATTRIBUTES, *POBJECT_ATTRIBUTES;

#ifdef __cplusplus
static_assert(sizeof(OBJECT_ATTRIBUTES) == 24, "OBJECT_ATTRIBUTES is 24 bytes on i386");
static_assert(offsetof(OBJECT_ATTRIBUTES, Attributes) == 12, "OBJECT_ATTRIBUTES layout");
#endif

// Fills an OBJECT_ATTRIBUTES record the way the Windows macro of the same name does.
static inline void InitializeObjectAttributes(OBJECT_ATTRIBUTES* attributes, PUNICODE_STRING name,
                                              ULONG flags, HANDLE root, PVOID security) {
  attributes->Length = sizeof(OBJECT_ATTRIBUTES);
  attributes->RootDirectory = root;
  attributes->ObjectName = name;
  attributes->Attributes = flags;
  attributes->SecurityDescriptor = security;
  attributes->SecurityQualityOfService = 0;
}

// Standard and generic access rights.
#define DELETE 0x00010000u
#define READ_CONTROL 0x00020000u
#define WRITE_DAC 0x00040000u
#define WRITE_OWNER 0x00080000u
#define SYNCHRONIZE 0x00100000u
#define STANDARD_RIGHTS_REQUIRED 0x000F0000u
#define ACCESS_SYSTEM_SECURITY 0x01000000u
#define MAXIMUM_ALLOWED 0x02000000u
#define GENERIC_ALL 0x10000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_READ 0x80000000u

// The pseudo handle of the current process (what NtCurrentProcess() gives on Windows).
#define NtCurrentProcess() ((HANDLE)(intptr_t)-1)

// Closes a handle of any kind. STATUS_INVALID_HANDLE for a handle that is not open (including
// null and the pseudo handles). Closing the last handle of a file marked for deletion deletes it.
QEL_NT_API NTSTATUS ZwClose(HANDLE handle);

// Options of ZwDuplicateObject.
#define DUPLICATE_CLOSE_SOURCE 0x00000001u
#define DUPLICATE_SAME_ACCESS 0x00000002u
#define DUPLICATE_SAME_ATTRIBUTES 0x00000004u

// Makes a second handle to the object behind `sourceHandle`; both refer to the same object
// (for a file: the same position, access and sharing), which is cleaned up when the last of
// them closes. Only the current process (-1) is known on either side; only
// DUPLICATE_SAME_ACCESS is supported (another access mask gives STATUS_NOT_SUPPORTED).
// DUPLICATE_CLOSE_SOURCE closes the source handle, even when the duplication fails.
// STATUS_INVALID_HANDLE for an unknown source handle or process.
QEL_NT_API NTSTATUS ZwDuplicateObject(HANDLE sourceProcess, HANDLE sourceHandle,
                                      HANDLE targetProcess, HANDLE* targetHandle,
                                      ACCESS_MASK desiredAccess, ULONG handleAttributes,
                                      ULONG options);

// Waits for an object. File handles are signalled once no I/O is outstanding, which is always
// the case here because every I/O of the stand-in completes before its call returns: the wait
// returns STATUS_WAIT_0 at once. STATUS_INVALID_HANDLE for a handle that is not open,
// STATUS_OBJECT_TYPE_MISMATCH for an object that cannot be waited on (a section).
QEL_NT_API NTSTATUS ZwWaitForSingleObject(HANDLE handle, BOOLEAN alertable, LARGE_INTEGER* timeout);
