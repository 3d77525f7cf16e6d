// Security descriptors of files in the NT stand-in. Linux has no Windows descriptors: a
// descriptor set on a file (or given when it is created) is kept whole in the extended
// attribute "user.qel.security"; a file without one reports its Linux owner and group as the
// SIDs S-1-22-1-uid and S-1-22-2-gid and a DACL granting the owner everything and Everyone
// reading when others may read. Access itself stays with Linux permissions.
#pragma once

#include "platform/nt_object.h"

typedef ULONG SECURITY_INFORMATION;
#define OWNER_SECURITY_INFORMATION 0x00000001u
#define GROUP_SECURITY_INFORMATION 0x00000002u
#define DACL_SECURITY_INFORMATION 0x00000004u
#define SACL_SECURITY_INFORMATION 0x00000008u
#define LABEL_SECURITY_INFORMATION 0x00000010u

// Control bits of a security descriptor.
#define SE_OWNER_DEFAULTED 0x0001u
#define SE_GROUP_DEFAULTED 0x0002u
#define SE_DACL_PRESENT 0x0004u
#define SE_DACL_DEFAULTED 0x0008u
#define SE_SACL_PRESENT 0x0010u
#define SE_SACL_DEFAULTED 0x0020u
#define SE_DACL_AUTO_INHERITED 0x0400u
#define SE_SACL_AUTO_INHERITED 0x0800u
#define SE_DACL_PROTECTED 0x1000u
#define SE_SACL_PROTECTED 0x2000u
#define SE_SELF_RELATIVE 0x8000u

// ACE types the stand-in looks at (others are carried as they are).
#define ACCESS_ALLOWED_ACE_TYPE 0x00u
#define ACCESS_DENIED_ACE_TYPE 0x01u
#define SYSTEM_MANDATORY_LABEL_ACE_TYPE 0x11u

// A descriptor in one block, parts located by offsets from its start (0: absent).
//
//   offset size field
//        0    1 Revision (1)
//        1    1 Sbz1
//        2    2 Control (SE_*; SE_SELF_RELATIVE set)
//        4    4 Owner offset
//        8    4 Group offset
//       12    4 Sacl offset
//       16    4 Dacl offset
typedef struct SECURITY_DESCRIPTOR_RELATIVE {
  UCHAR Revision;
  UCHAR Sbz1;
  USHORT Control;
  ULONG Owner;
  ULONG Group;
  ULONG Sacl;
  ULONG Dacl;
} SECURITY_DESCRIPTOR_RELATIVE;

// The absolute form: the same header with pointers to the parts.
typedef struct SECURITY_DESCRIPTOR {
  UCHAR Revision;
  UCHAR Sbz1;
  USHORT Control;
  PVOID Owner;
  PVOID Group;
  PVOID Sacl;
  PVOID Dacl;
} SECURITY_DESCRIPTOR;

//   offset size field (ACL header; ACEs follow)
//        0    1 AclRevision (2 or 4)
//        1    1 Sbz1
//        2    2 AclSize (bytes, header and ACEs)
//        4    2 AceCount
//        6    2 Sbz2
typedef struct ACL {
  UCHAR AclRevision;
  UCHAR Sbz1;
  USHORT AclSize;
  USHORT AceCount;
  USHORT Sbz2;
} ACL;

#ifdef __cplusplus
static_assert(sizeof(SECURITY_DESCRIPTOR_RELATIVE) == 20, "SECURITY_DESCRIPTOR_RELATIVE is 20 bytes");
static_assert(sizeof(SECURITY_DESCRIPTOR) == 20, "SECURITY_DESCRIPTOR is 20 bytes on i386");
static_assert(sizeof(ACL) == 8, "ACL header is 8 bytes");
#endif

// Copies the parts `information` names of the file's descriptor, self-relative, into `buffer`.
// Owner, group, DACL and label need READ_CONTROL, the SACL ACCESS_SYSTEM_SECURITY (which no
// handle of the stand-in holds): STATUS_ACCESS_DENIED otherwise. A buffer that is too small
// gives STATUS_BUFFER_TOO_SMALL with the size needed in `lengthNeeded`.
QEL_NT_API NTSTATUS ZwQuerySecurityObject(HANDLE handle, SECURITY_INFORMATION information,
                                          PVOID securityDescriptor, ULONG length,
                                          ULONG* lengthNeeded);
// Replaces the parts `information` names (absolute or self-relative descriptor). The DACL
// needs WRITE_DAC, owner, group and label WRITE_OWNER, the SACL ACCESS_SYSTEM_SECURITY.
// STATUS_INVALID_SECURITY_DESCR / STATUS_INVALID_ACL / STATUS_INVALID_SID for malformed
// input; STATUS_NOT_SUPPORTED where the file system keeps no extended attributes.
QEL_NT_API NTSTATUS ZwSetSecurityObject(HANDLE handle, SECURITY_INFORMATION information,
                                        PVOID securityDescriptor);
