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
  uint32_t allocationsAfterA = QelNtTest_HeapAllocationCount();
  EXPECT_GT(allocationsAfterA, allocationsBefore);
  QelRootObject* b = Get();
  EXPECT_EQ(a, b);
  EXPECT_EQ(QelNtTest_HeapAllocationCount(), allocationsAfterA);  // shared, not created
  EXPECT_EQ(b->table->Release(b), 1u);
  EXPECT_EQ(a->table->Release(a), 0u);
  EXPECT_EQ(RootState().slot.load(), 0u);
  QelRootObject* c = Get();
  EXPECT_GT(QelNtTest_HeapAllocationCount(), allocationsAfterA);  // a new root
  EXPECT_NE(c, a);  // and a host can tell: it does not reuse the old one's address
  uint32_t max = 0;
  EXPECT_EQ(c->table->Cast(c, 1, 11, &max), c);
  EXPECT_EQ(c->table->Release(c), 0u);
}

// A request whose creation failed gives its count back by retiring the empty slot; a request
// racing with it may create a root and publish it over that slot, inheriting the retiring flag.
// The failed request, settling afterwards, must clear the flag it set, or the new root could
// never be retired (its last Release would answer 1 and keep it forever).
TEST(RootFactoryTest, RootPublishedOverAnEmptyRetiringSlotIsRetiredByItsLastRelease) {
  int32_t liveBefore = QelNtTest_LiveHeapBlocks();
  ASSERT_EQ(RootState().count.load(), 0);
  RootState().slot.store(kSlotRetiring);  // the failed request, between retiring and settling
  QelRootObject* root = Get();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(RootState().slot.load(), reinterpret_cast<uintptr_t>(root) | kSlotFlags);
  EXPECT_EQ(SettleRetiring(0), 1u);  // a reference is out: the failed request hands back
  EXPECT_EQ(RootState().slot.load() & kSlotRetiring, 0u);
  EXPECT_EQ(root->table->Release(root), 0u);
  EXPECT_EQ(RootState().slot.load(), 0u);
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), liveBefore);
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

// Creation failures racing with creations: a request whose allocation fails gives its count
// back through a release without an object, and a concurrent request may publish a new root
// while that release still holds the retiring flag. The flag must not outlive it, or the root
// could never be retired again and the last Release would never answer 0.
TEST(RootFactoryTest, CreationFailuresRacingWithCreationsLeaveTheFactoryUsable) {
  int32_t liveBefore = QelNtTest_LiveHeapBlocks();
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::atomic<int> outOfMemory{0};
  auto worker = [&] {
    while (!stop.load(std::memory_order_relaxed)) {
      QelRootObject* root = nullptr;
      Result r = GetQelObject(QelClassId QEL_CLASS_ID_EXACT, &root);
      if (r == QEL_E_OUT_OF_MEMORY) {
        outOfMemory.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      uint32_t max = 0;
      if (r != QEL_OK || root->table->Cast(root, 1, 11, &max) != root) failures.fetch_add(1);
      root->table->Release(root);
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back(worker);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until) {
    QelNtTest_FailHeapAllocationAt(1 + (outOfMemory.load() % 3));
    std::this_thread::yield();
  }
  stop.store(true);
  for (auto& t : threads) t.join();
  QelNtTest_FailHeapAllocationAt(0);

  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(outOfMemory.load(), 0);
  EXPECT_EQ(RootState().count.load(), 0);
  // Whatever root is left over is republished and retired by the next pair of calls.
  QelRootObject* last = Get();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->table->Release(last), 0u);
  EXPECT_EQ(RootState().slot.load(), 0u);
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), liveBefore);
}

}  // namespace
}  // namespace qel
