// Start and stop of the support library and its environment record.
#include <atomic>

#include "platform/sysx.h"

namespace {
std::atomic<int32_t> gStarts{0};
std::atomic<bool> gEnvironmentReady{false};
std::atomic<uint32_t> gPageSize{0};
}  // namespace

Result InternalInitializeQelSysDll() {
  gStarts.fetch_add(1);
  return QEL_OK;
}

Result InternalDestroyQelSysDll() {
  gStarts.fetch_sub(1);
  return QEL_OK;
}

Result QelEnvironment::InitializeEnvironment() {
  // The platforms qel runs on have 4 KiB pages; the value is fixed by the binary interface's
  // mapping arithmetic, not read from Linux, so tests see the same numbers everywhere.
  gPageSize.store(4096);
  gEnvironmentReady.store(true);
  return QEL_OK;
}

void QelEnvironment::DestroyEnvironment() { gEnvironmentReady.store(false); }

bool QelEnvironment::IsInitialized() { return gEnvironmentReady.load(); }

uint32_t QelEnvironment::GetPageSize() { return gPageSize.load(); }
