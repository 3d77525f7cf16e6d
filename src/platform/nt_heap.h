// The process heap of the NT stand-in. Every allocation of the library goes through it, which
// is what lets tests fail the Nth allocation of an operation.
#pragma once

#include "platform/nt_types.h"

#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_GENERATE_EXCEPTIONS 0x00000004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u

// The process's default heap (on Windows read from the process environment block).
QEL_NT_API HANDLE RtlProcessHeap(void);
// Null when the heap cannot satisfy the request (or a test made it fail).
QEL_NT_API PVOID RtlAllocateHeap(HANDLE heap, ULONG flags, SIZE_T size);
// Null on failure; the old block is then untouched.
QEL_NT_API PVOID RtlReAllocateHeap(HANDLE heap, ULONG flags, PVOID block, SIZE_T size);
// Frees a block; a null block is allowed and succeeds.
QEL_NT_API BOOLEAN RtlFreeHeap(HANDLE heap, ULONG flags, PVOID block);
// Size of a block as requested; (SIZE_T)-1 for a null block.
QEL_NT_API SIZE_T RtlSizeHeap(HANDLE heap, ULONG flags, PVOID block);
