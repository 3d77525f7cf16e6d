// Code-page conversion and Unicode case mapping of the NT stand-in, and the part of the process
// environment block that holds the NLS tables. The ANSI code page is Windows-1252 and the OEM
// code page is 437; both are single-byte, so NlsMbCodePageTag and NlsMbOemCodePageTag are false.
// Statuses and length limits are those Windows documents for these calls.
#pragma once

#include "platform/nt_path.h"  // RtlFreeUnicodeString
#include "platform/nt_types.h"

#ifndef STATUS_INVALID_PARAMETER_2
#define STATUS_INVALID_PARAMETER_2 ((NTSTATUS)0xC00000F0u)
#endif

// Sizes in bytes of the converted text including its terminator (two bytes for UTF-16, one for
// code-page text). For a single-byte code page: 2 * (Length + 1) and Length / 2 + 1.
QEL_NT_API ULONG RtlxAnsiStringToUnicodeSize(const ANSI_STRING* source);
QEL_NT_API ULONG RtlxOemStringToUnicodeSize(const OEM_STRING* source);
QEL_NT_API ULONG RtlxUnicodeStringToAnsiSize(const UNICODE_STRING* source);
QEL_NT_API ULONG RtlxUnicodeStringToOemSize(const UNICODE_STRING* source);

// Code-page text to UTF-16. With `allocate` the buffer comes from the process heap (free it with
// RtlFreeUnicodeString); otherwise the caller's buffer must hold the text and a terminator:
// STATUS_BUFFER_OVERFLOW when Length would reach MaximumLength (nothing written),
// STATUS_INVALID_PARAMETER_2 when the result would exceed 0xFFFF bytes, STATUS_NO_MEMORY when
// the allocation fails. On success Length is the text without the terminator, which is stored.
QEL_NT_API NTSTATUS RtlAnsiStringToUnicodeString(UNICODE_STRING* destination,
                                                 const ANSI_STRING* source, BOOLEAN allocate);
QEL_NT_API NTSTATUS RtlOemStringToUnicodeString(UNICODE_STRING* destination,
                                                const OEM_STRING* source, BOOLEAN allocate);
// UTF-16 to code-page text; characters the code page lacks become '?'. Same statuses; on
// STATUS_BUFFER_OVERFLOW a caller buffer receives as much as fits (MaximumLength - 1 bytes and
// a terminator).
QEL_NT_API NTSTATUS RtlUnicodeStringToAnsiString(ANSI_STRING* destination,
                                                 const UNICODE_STRING* source, BOOLEAN allocate);
QEL_NT_API NTSTATUS RtlUnicodeStringToOemString(OEM_STRING* destination,
                                                const UNICODE_STRING* source, BOOLEAN allocate);
// Free buffers the calls above allocated; the record is zeroed.
QEL_NT_API void RtlFreeAnsiString(ANSI_STRING* text);
QEL_NT_API void RtlFreeOemString(OEM_STRING* text);

// Simple (one unit to one unit) case mapping through the process's case table.
QEL_NT_API WCHAR RtlUpcaseUnicodeChar(WCHAR c);
QEL_NT_API WCHAR RtlDowncaseUnicodeChar(WCHAR c);

// True when the ANSI (OEM) code page is a multi-byte one; false in this stand-in.
#ifdef __cplusplus
extern "C" {
#endif
extern __attribute__((visibility("default"))) BOOLEAN NlsMbCodePageTag;
extern __attribute__((visibility("default"))) BOOLEAN NlsMbOemCodePageTag;
#ifdef __cplusplus
}
#endif

// The leading part of the i386 process environment block, up to the NLS table pointers.
//
//   offset size field
//   0x00   0x18 (flags, mutant, image base, loader data, parameters, subsystem data)
//   0x18   4    ProcessHeap
//   0x58   4    AnsiCodePageData
//   0x5C   4    OemCodePageData
//   0x60   4    UnicodeCaseTableData: the case table, upper-case part then lower-case part
//
// The case table: each part is a two-unit header (unit 1 of the upper part is the offset of
// the lower part in 16-bit units) followed by an 8:4:4 three-level table of 16-bit deltas:
//   i1 = T[2 + (u >> 8)], i2 = T[2 + i1 + ((u >> 4) & 0xF)], d = T[2 + i2 + (u & 0xF)],
//   mapped = (u + d) mod 0x10000.
typedef struct PEB {
  UCHAR Reserved0[0x18];
  PVOID ProcessHeap;
  UCHAR Reserved1[0x58 - 0x1C];
  PVOID AnsiCodePageData;
  PVOID OemCodePageData;
  PVOID UnicodeCaseTableData;
} PEB;
#ifdef __cplusplus
static_assert(offsetof(PEB, ProcessHeap) == 0x18, "PEB.ProcessHeap");
static_assert(offsetof(PEB, UnicodeCaseTableData) == 0x60, "PEB.UnicodeCaseTableData");
#endif

// The process environment block of the calling process.
QEL_NT_API PEB* RtlGetCurrentPeb(void);

// Test hook: the source Length (bytes) of each code-page conversion call since the last reset,
// oldest first; writes at most `max` and returns how many calls there were (the log keeps the
// first 64). Only tests call these.
QEL_NT_API uint32_t QelNtTest_CodePageCallLengths(uint32_t* lengths, uint32_t max);
QEL_NT_API void QelNtTest_ResetCodePageCalls(void);
