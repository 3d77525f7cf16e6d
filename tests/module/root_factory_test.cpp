// The root object's acquire and release protocol: heap failures and a concurrent stress.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "module/root_object.h"
#include "platform/nt_test_hooks.h"

namespace qel {
namespace {

QelRootObject* Get() {
  QelRootObject* root = nullptr;
  EXPECT_EQ(GetQelObject(QelClassId QEL_CLASS_ID_EXACT, &root), QEL_OK);
  return root;
}

TEST(RootFactoryTest, HeapFailureOnCreationReportsOutOfMemoryAndLeaksNothing) {
  int32_t liveBefore = QelNtTest_LiveHeapBlocks();
  QelRootObject* root = reinterpret_cast<QelRootObject*>(0x1000);
  QelNtTest_FailHeapAllocationAt(1);
  EXPECT_EQ(GetQelObject(QelClassId QEL_CLASS_ID_EXACT, &root), QEL_E_OUT_OF_MEMORY);
  QelNtTest_FailHeapAllocationAt(0);
  EXPECT_EQ(root, reinterpret_cast<QelRootObject*>(0x1000));
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), liveBefore);
  EXPECT_EQ(RootState().count.load(), 0);
  EXPECT_EQ(RootState().slot.load() & ~kSlotFlags, 0u);

  // The factory recovers: the next request makes a root.
  QelRootObject* again = Get();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->table->Release(again), 0u);
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), liveBefore);
}

TEST(RootFactoryTest, LastReleaseDestroysAndNextGetCreates) {
  uint32_t allocationsBefore = QelNtTest_HeapAllocationCount();
  QelRootObject* a = Get();
  EXPECT_EQ(QelNtTest_HeapAllocationCount(), allocationsBefore + 1);
  QelRootObject* b = Get();
  EXPECT_EQ(a, b);
  EXPECT_EQ(QelNtTest_HeapAllocationCount(), allocationsBefore + 1);  // shared, not created
  EXPECT_EQ(b->table->Release(b), 1u);
  EXPECT_EQ(a->table->Release(a), 0u);
  EXPECT_EQ(RootState().slot.load(), 0u);
  QelRootObject* c = Get();
  EXPECT_EQ(QelNtTest_HeapAllocationCount(), allocationsBefore + 2);  // a new root
  EXPECT_EQ(c->table->Release(c), 0u);
}

// Several threads take and drop references for a while. Every pointer must be a live root
// while held (its table is the root table and Cast answers), and at the end nothing is left.
TEST(RootFactoryTest, ConcurrentGetAddRefReleaseStress) {
  int32_t liveBefore = QelNtTest_LiveHeapBlocks();
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  const QelRootObjectTable* expectedTable = nullptr;
  {
    QelRootObject* probe = Get();
    expectedTable = probe->table;
    probe->table->Release(probe);
  }
  auto worker = [&](unsigned seed) {
    unsigned state = seed;
    while (!stop.load(std::memory_order_relaxed)) {
      QelRootObject* root = nullptr;
      if (GetQelObject(QelClassId QEL_CLASS_ID_EXACT, &root) != QEL_OK) {
        failures.fetch_add(1);
        continue;
      }
      state = state * 1103515245u + 12345u;
      int extra = (state >> 16) % 3;
      for (int i = 0; i < extra; ++i) root->table->AddRef(root);
      uint32_t max = 0;
      if (root->table != expectedTable || root->table->Cast(root, 1, 11, &max) != root ||
          max != 11) {
        failures.fetch_add(1);
      }
      for (int i = 0; i < extra; ++i) root->table->Release(root);
      root->table->Release(root);
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < 4; ++i) threads.emplace_back(worker, i + 1);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  stop.store(true);
  for (auto& t : threads) t.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(RootState().count.load(), 0);
  EXPECT_EQ(RootState().slot.load() & ~kSlotFlags, 0u);
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), liveBefore);
}

}  // namespace
}  // namespace qel
