// Test hooks of the NT stand-in. Only tests call these; production code never does.
#pragma once

#include "platform/nt_types.h"

// Makes the Nth heap allocation from now on fail (1 = the next one); 0 turns failing off.
QEL_NT_API void QelNtTest_FailHeapAllocationAt(uint32_t n);
// Allocations made (successful or not) since the process started; tests take differences.
QEL_NT_API uint32_t QelNtTest_HeapAllocationCount(void);
// Blocks currently allocated from the process heap, for leak checks around an operation.
QEL_NT_API int32_t QelNtTest_LiveHeapBlocks(void);
