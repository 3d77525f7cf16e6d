// Test hooks of the NT stand-in. Only tests call these; production code never does.
#pragma once

#include "platform/nt_types.h"

// Makes the Nth heap allocation from now on fail (1 = the next one); 0 turns failing off.
QEL_NT_API void QelNtTest_FailHeapAllocationAt(uint32_t n);
// Allocations made (successful or not) since the process started; tests take differences.
QEL_NT_API uint32_t QelNtTest_HeapAllocationCount(void);
// Blocks currently allocated from the process heap, for leak checks around an operation.
QEL_NT_API int32_t QelNtTest_LiveHeapBlocks(void);

// --- Drive letters -------------------------------------------------------------------------

// Maps drive `letter` (A-Z, either case) to the Linux directory `linuxDirectory` (absolute,
// zero-terminated UTF-8; a trailing "/" is ignored); null removes the mapping. C: starts out as
// "/". STATUS_INVALID_PARAMETER for another letter or a relative directory.
QEL_NT_API NTSTATUS QelNtTest_MapDrive(WCHAR letter, const char* linuxDirectory);

// --- Call trace ----------------------------------------------------------------------------

// A field that does not apply to the traced call.
#define QEL_NT_TRACE_NONE 0xFFFFFFFFu
#define QEL_NT_TRACE_NAME_CHARS 260

// One traced call of the file-system personality. Fields that the call has no argument for hold
// QEL_NT_TRACE_NONE (the name is then empty).
typedef struct QelNtTraceRecord {
  char call[32];            // "ZwCreateFile", "ZwReadFile", ...
  uint32_t access;          // desired access (create, open, section)
  uint32_t share;           // share access (create, open)
  uint32_t disposition;     // create disposition (create; FILE_OPEN for open)
  uint32_t options;         // create options; page protection for sections
  uint32_t infoClass;       // information class (query, set, directory, system)
  uint32_t length;          // buffer length in bytes (read, write, query, set)
  NTSTATUS status;          // what the call returned
  WCHAR name[QEL_NT_TRACE_NAME_CHARS];  // object name or path passed, cut and terminated
} QelNtTraceRecord;

// Clears the trace and starts recording (up to 4096 calls; later calls are counted only).
QEL_NT_API void QelNtTest_StartTrace(void);
// Stops recording; the records stay readable.
QEL_NT_API void QelNtTest_StopTrace(void);
// Calls recorded since the last start (may exceed what is kept).
QEL_NT_API uint32_t QelNtTest_TraceCount(void);
// Copies record `index` (0 = oldest). 0 when no such record is kept, 1 otherwise.
QEL_NT_API int QelNtTest_GetTraceRecord(uint32_t index, QelNtTraceRecord* record);

// --- Fault injection -----------------------------------------------------------------------

// Makes the Nth ZwReadFile/ZwWriteFile call from now on (1 = the next one; reads and writes
// counted together) fail with `status` without touching the file; 0 turns it off.
QEL_NT_API void QelNtTest_FailIoAt(uint32_t n, NTSTATUS status);
// ZwReadFile and ZwWriteFile calls made since the process started; tests take differences to
// size a sweep.
QEL_NT_API uint32_t QelNtTest_IoCount(void);
// Makes the Nth call from now on (1 = the next one) of the traced call named `call` ("ZwOpenFile";
// null: any traced call) fail with `status` before it does anything; n = 0 makes every such
// call fail until cleared. One such fault is armed at a time; arming replaces it.
QEL_NT_API void QelNtTest_FailCall(const char* call, uint32_t n, NTSTATUS status);
// Disarms every fault of the I/O and call kinds (heap faults have their own switch).
QEL_NT_API void QelNtTest_ClearFaults(void);
