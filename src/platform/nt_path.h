// Counted UTF-16 strings and the DOS path rules of the NT stand-in: full paths, DOS device
// names and the conversion of DOS paths to object-manager (NT) names.
//
// The object namespace: "\??\X:" is drive X, a Linux directory (C: is "/" unless a test maps it
// elsewhere), so the Linux path "/tmp/a" is the rooted DOS path "\tmp\a" on drive C:. The current
// directory is the DOS form of the process's working directory. "\??\UNC\..." names a network
// path, which this machine never reaches.
#pragma once

#include "platform/nt_types.h"

// Points `destination` at the zero-terminated `source` without copying. A null source gives an
// empty string with a null buffer. Text longer than 32766 characters is cut to that length
// (Length 0xFFFC), so Length + 2 always fits MaximumLength.
QEL_NT_API void RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source);
// As RtlInitUnicodeString, but text longer than 32766 characters gives STATUS_NAME_TOO_LONG and
// leaves `destination` untouched.
QEL_NT_API NTSTATUS RtlInitUnicodeStringEx(PUNICODE_STRING destination, PCWSTR source);
// Copies the zero-terminated `source` into a process-heap buffer (terminated, MaximumLength =
// Length + 2). FALSE, with `destination` untouched, when the heap refuses, the text is longer
// than 32766 characters, or an argument is null. Release with RtlFreeUnicodeString.
QEL_NT_API BOOLEAN RtlCreateUnicodeString(PUNICODE_STRING destination, PCWSTR source);
// Frees a buffer made by RtlCreateUnicodeString or RtlDosPathNameToNtPathName_U and zeroes
// the record. A null record or buffer is allowed.
QEL_NT_API void RtlFreeUnicodeString(PUNICODE_STRING string);

// Full DOS path of `fileName` (zero-terminated): relative, drive-relative and rooted forms are
// resolved against the current directory; "." and ".." are removed; "/" becomes "\"; runs of
// separators collapse; a component followed by a separator loses one trailing dot, the final
// component loses all trailing dots and spaces. "\\?\" paths keep trailing dots and spaces
// (their separators, "." and ".." are still resolved). A path whose final component names a DOS
// device gives "\\.\NAME".
// Returns the bytes written without the terminator when the result and its terminator fit in
// `bufferBytes`; otherwise the bytes needed including the terminator, leaving the buffer alone.
// 0 for a null or empty name or one that cannot be resolved. `filePart` (optional) receives the
// address of the final component in `buffer`, or null when the result ends in a separator.
QEL_NT_API ULONG RtlGetFullPathName_U(PCWSTR fileName, ULONG bufferBytes, PWSTR buffer,
                                      PWSTR* filePart);

// Says whether the final component of `path` (zero-terminated) names a DOS device (CON, PRN,
// AUX, NUL, COM1-COM9, LPT1-LPT9, any case, with or without extension, trailing spaces or a
// colon). Non-zero answers carry the device name's offset in bytes in the high 16 bits and its
// length in bytes in the low 16 bits; 0 when it names none. UNC, "\\?\" and "\\.\" paths never
// name a DOS device.
QEL_NT_API ULONG RtlIsDosDeviceName_U(PCWSTR path);

// Relative-name output of RtlDosPathNameToNtPathName_U. The stand-in always produces full names,
// so RelativeName comes back empty and ContainingDirectory null.
typedef struct RTL_RELATIVE_NAME_U {
  UNICODE_STRING RelativeName;
  HANDLE ContainingDirectory;
  PVOID CurDirRef;
} RTL_RELATIVE_NAME_U, *PRTL_RELATIVE_NAME_U;

// Converts a DOS path (zero-terminated) to an NT name in a new process-heap buffer (released
// with RtlFreeUnicodeString). "\\?\x" becomes "\??\x" literally; "\??\x" is taken as it is;
// everything else goes through RtlGetFullPathName_U first: "C:\x" -> "\??\C:\x",
// "\\srv\sh\x" -> "\??\UNC\srv\sh\x", "\\.\x" -> "\??\x", a DOS device -> "\??\CON". FALSE for
// a null or empty path, a name beyond 32766 characters, or when the heap refuses. `filePart`
// (optional) receives the final component inside the NT name (null when it ends in "\").
QEL_NT_API BOOLEAN RtlDosPathNameToNtPathName_U(PCWSTR dosName, PUNICODE_STRING ntName,
                                                PWSTR* filePart, PRTL_RELATIVE_NAME_U relativeName);

// The current directory in DOS form ("C:\tmp\x"; a drive root keeps its separator). Returns the
// bytes written without the terminator when it fits in `bufferBytes` with its terminator,
// otherwise the bytes needed including the terminator; 0 when the working directory cannot be
// read.
QEL_NT_API ULONG RtlGetCurrentDirectory_U(ULONG bufferBytes, PWSTR buffer);
// Makes the directory named by a DOS path the current directory (the process's working
// directory). STATUS_OBJECT_PATH_NOT_FOUND / STATUS_OBJECT_NAME_NOT_FOUND when it does not
// exist, STATUS_NOT_A_DIRECTORY when it is a file.
QEL_NT_API NTSTATUS RtlSetCurrentDirectory_U(PCUNICODE_STRING path);
