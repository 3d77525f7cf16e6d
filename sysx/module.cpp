// Start and stop of the support library and its environment record, with a small call log
// and failure injection so tests can check the order the library uses them in.
#include <atomic>
#include <mutex>

#include "platform/sysx.h"
#include "platform/sysx_test_hooks.h"

namespace {

std::atomic<int32_t> gStarts{0};
std::atomic<bool> gEnvironmentReady{false};
std::atomic<uint32_t> gPageSize{0};

constexpr uint32_t kLogCapacity = 64;
std::mutex gLogMutex;
uint32_t gLog[kLogCapacity];
uint32_t gLogCount = 0;
uint32_t gFailCall = 0;
Result gFailCode = 0;

// Records the call; returns the injected failure for it, if any.
Result Record(uint32_t call) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  if (gLogCount < kLogCapacity) gLog[gLogCount] = call;
  ++gLogCount;
  if (gFailCall == call) {
    gFailCall = 0;
    return gFailCode;
  }
  return QEL_OK;
}

}  // namespace

Result InternalInitializeQelSysDll() {
  if (Result r = Record(kQelSysxInitialize); r < 0) return r;
  gStarts.fetch_add(1);
  return QEL_OK;
}

Result InternalDestroyQelSysDll() {
  (void)Record(kQelSysxDestroy);
  gStarts.fetch_sub(1);
  return QEL_OK;
}

Result QelEnvironment::InitializeEnvironment() {
  if (Result r = Record(kQelSysxInitEnvironment); r < 0) return r;
  // The platforms qel runs on have 4 KiB pages; the value is fixed by the binary interface's
  // mapping arithmetic, not read from Linux, so tests see the same numbers everywhere.
  gPageSize.store(4096);
  gEnvironmentReady.store(true);
  return QEL_OK;
}

void QelEnvironment::DestroyEnvironment() {
  (void)Record(kQelSysxDestroyEnvironment);
  gEnvironmentReady.store(false);
}

bool QelEnvironment::IsInitialized() { return gEnvironmentReady.load(); }

uint32_t QelEnvironment::GetPageSize() { return gPageSize.load(); }

uint32_t QelSysxTest_StartStopLog(uint32_t* calls, uint32_t capacity) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  for (uint32_t i = 0; i < gLogCount && i < capacity && i < kLogCapacity; ++i) calls[i] = gLog[i];
  return gLogCount;
}

void QelSysxTest_ResetStartStopLog(void) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  gLogCount = 0;
}

void QelSysxTest_FailNext(uint32_t call, Result code) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  gFailCall = code < 0 ? call : 0;
  gFailCode = code;
}
