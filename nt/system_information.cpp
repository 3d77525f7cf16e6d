// ZwQuerySystemInformation: the basic facts Windows gives every 32-bit process (4 KiB pages,
// 64 KiB allocation granularity, the user address range), with this machine's processors.
#include <unistd.h>

#include <cstring>

#include "call_trace.h"
#include "platform/nt_section.h"
#include "platform/nt_status.h"

using namespace qelnt;

NTSTATUS ZwQuerySystemInformation(SYSTEM_INFORMATION_CLASS informationClass, PVOID information,
                                  ULONG length, ULONG* returnLength) {
  TraceCall call("ZwQuerySystemInformation");
  call.InfoClass(informationClass);
  call.Length(length);
  NTSTATUS status;
  if (call.Faulted(&status)) return call.Done(status);
  // Only SystemBasicInformation is served; every other class fails before anything is written.
  if (informationClass != SystemBasicInformation) return call.Done(STATUS_INVALID_INFO_CLASS);
  // The size is written before the length check, so a caller with the wrong length still learns
  // the expected one. The length must match exactly, neither smaller nor larger.
  if (returnLength != nullptr) *returnLength = sizeof(SYSTEM_BASIC_INFORMATION);
  if (length != sizeof(SYSTEM_BASIC_INFORMATION)) return call.Done(STATUS_INFO_LENGTH_MISMATCH);
  if (information == nullptr) return call.Done(STATUS_ACCESS_VIOLATION);
  SYSTEM_BASIC_INFORMATION basic;
  std::memset(&basic, 0, sizeof basic);
  long pages = sysconf(_SC_PHYS_PAGES);
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  // Clamped to the range 1 to 32 because the affinity mask is 32 bits wide.
  if (processors < 1) processors = 1;
  if (processors > 32) processors = 32;
  basic.TimerResolution = 156250;  // 15.625 ms
  basic.PageSize = 4096;
  // A count that sysconf could not give, or that does not fit a positive 32-bit value, becomes
  // 0x7FFFFFFF.
  basic.NumberOfPhysicalPages = pages > 0 && pages < 0x7FFFFFFF ? static_cast<ULONG>(pages) : 0x7FFFFFFF;
  basic.LowestPhysicalPageNumber = 1;
  basic.HighestPhysicalPageNumber = basic.NumberOfPhysicalPages;
  basic.AllocationGranularity = 65536;
  basic.MinimumUserModeAddress = 0x00010000;
  basic.MaximumUserModeAddress = 0x7FFEFFFF;
  // Shifting 1u by 32 is undefined, hence the special case; for example, 4 processors give (1 <<
  // 4) - 1 = 0xF.
  basic.ActiveProcessorsAffinityMask = processors == 32 ? 0xFFFFFFFFu : (1u << processors) - 1;
  basic.NumberOfProcessors = static_cast<int8_t>(processors);
  std::memcpy(information, &basic, sizeof basic);
  return call.Done(STATUS_SUCCESS);
}
