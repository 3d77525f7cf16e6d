// Test hooks of the support-library stand-in. Only tests call these; production code never does.
#pragma once

#include <qel/qel.h>

#define QEL_SYSX_TEST_API extern "C" __attribute__((visibility("default")))

// Which start/stop call happened, in the order recorded by the call log.
enum QelSysxCall : uint32_t {
  kQelSysxInitialize = 1,       // InternalInitializeQelSysDll
  kQelSysxInitEnvironment = 2,  // QelEnvironment::InitializeEnvironment
  kQelSysxDestroyEnvironment = 3,
  kQelSysxDestroy = 4,          // InternalDestroyQelSysDll
};

// Copies up to `capacity` recorded calls (oldest first) and returns how many were recorded
// since the last reset.
QEL_SYSX_TEST_API uint32_t QelSysxTest_StartStopLog(uint32_t* calls, uint32_t capacity);
QEL_SYSX_TEST_API void QelSysxTest_ResetStartStopLog(void);
// Makes the next call of `call` (an initialiser) fail with `code`; 0 clears.
QEL_SYSX_TEST_API void QelSysxTest_FailNext(uint32_t call, Result code);
