// QelModuleInit and QelModuleFinish start and stop the support library in the stated order,
// and undo the start when the environment cannot be set up.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sysx_test_hooks.h"

namespace {

// The reported count may exceed the 16 copied entries, so the vector is clamped to what was
// actually copied.
std::vector<uint32_t> Log() {
  uint32_t calls[16];
  uint32_t n = QelSysxTest_StartStopLog(calls, 16);
  return std::vector<uint32_t>(calls, calls + (n < 16 ? n : 16));
}

// Finish stops in the reverse of the start order, so the environment goes before the support
// library.
TEST(ModuleInitTest, StartsAndStopsInOrder) {
  QelSysxTest_ResetStartStopLog();
  ASSERT_EQ(QelModuleInit(), QEL_OK);
  ASSERT_EQ(QelModuleFinish(), QEL_OK);
  EXPECT_EQ(Log(), (std::vector<uint32_t>{kQelSysxInitialize, kQelSysxInitEnvironment,
                                          kQelSysxDestroyEnvironment, kQelSysxDestroy}));
}

TEST(ModuleInitTest, FailedStartIsReturnedUnchanged) {
  QelSysxTest_ResetStartStopLog();
  // A failure at the very first step leaves nothing to undo, so the log holds only that call.
  QelSysxTest_FailNext(kQelSysxInitialize, Result(0xE0070005u));
  EXPECT_EQ(QelModuleInit(), Result(0xE0070005u));
  EXPECT_EQ(Log(), (std::vector<uint32_t>{kQelSysxInitialize}));
}

TEST(ModuleInitTest, FailedEnvironmentStopsTheSupportLibraryAgain) {
  QelSysxTest_ResetStartStopLog();
  // When the environment fails, only the support library is stopped again. No environment destroy
  // is logged, since it never started, and the environment's own code is returned.
  QelSysxTest_FailNext(kQelSysxInitEnvironment, Result(0xE0010001u));
  EXPECT_EQ(QelModuleInit(), Result(0xE0010001u));
  EXPECT_EQ(Log(), (std::vector<uint32_t>{kQelSysxInitialize, kQelSysxInitEnvironment,
                                          kQelSysxDestroy}));
}

}  // namespace
