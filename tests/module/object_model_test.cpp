// Cast over several tables and the factory pattern with host allocators and receivers.
#include "module/object_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace qel {
namespace {

// Destroyable, with id 33 and highest version 1. The protected destructor blocks deletion through
// an interface pointer, leaving Destroy as the way to end the object.
class IAlpha : public DestroyableInterface {
 public:
  static constexpr uint32_t kId = 33;
  static constexpr uint32_t kMaxVersion = 1;
  virtual uint32_t Alpha() = 0;

 protected:
  ~IAlpha() = default;
};
// Ids 32 and 40, with highest versions 2 and 1, give Widget two more tables to cast between.
class IBeta : public PlainInterface {
 public:
  static constexpr uint32_t kId = 32;
  static constexpr uint32_t kMaxVersion = 2;

 protected:
  ~IBeta() = default;
};
class IGamma : public PlainInterface {
 public:
  static constexpr uint32_t kId = 40;
  static constexpr uint32_t kMaxVersion = 1;

 protected:
  ~IGamma() = default;
};

// Counts live Widgets so each test can prove every constructed object was destroyed.
int gLiveWidgets = 0;

class Widget final : public Implements<IAlpha, IBeta, IGamma> {
 public:
  explicit Widget(uint32_t value) : value_(value) { ++gLiveWidgets; }
  ~Widget() { --gLiveWidgets; }
  // Passes the caller's allocator on; the tests give the same one the object was created through.
  void Destroy(const ObjectAllocator* allocator) override { DestroyObject(this, allocator); }
  uint32_t Alpha() override { return value_; }

 private:
  uint32_t value_;
};

// Calls slot 0 the way a C host does: through the table pointer at `object`.
void* CastThroughTable(void* object, uint32_t id, uint32_t version, uint32_t* max) {
  using CastFn = void* (*)(void*, uint32_t, uint32_t, uint32_t*);
  // The first pointer-sized word of each interface subobject is its table, and slot 0 of that
  // table is the cast, called with the subobject pointer itself.
  CastFn cast = (*static_cast<CastFn**>(object))[0];
  return cast(object, id, version, max);
}

TEST(CastTest, EveryTableAnswersForEveryInterface) {
  Widget w(5);
  // Each interface has its own table pointer, so the three casts give distinct addresses inside w.
  void* tables[] = {static_cast<IAlpha*>(&w), static_cast<IBeta*>(&w), static_cast<IGamma*>(&w)};
  ASSERT_NE(tables[0], tables[1]);
  for (void* from : tables) {
    uint32_t max = 99;
    EXPECT_EQ(CastThroughTable(from, 33, 1, &max), tables[0]);
    EXPECT_EQ(max, 1u);
    EXPECT_EQ(CastThroughTable(from, 32, 2, &max), tables[1]);
    EXPECT_EQ(max, 2u);
    // A null max pointer is accepted, and version 0 is in range.
    EXPECT_EQ(CastThroughTable(from, 40, 0, nullptr), tables[2]);
    max = 99;
    EXPECT_EQ(CastThroughTable(from, 32, 3, &max), nullptr);  // above the maximum
    EXPECT_EQ(max, 2u);                                        // still reported
    max = 99;
    EXPECT_EQ(CastThroughTable(from, 7, 0, &max), nullptr);  // unknown id
    EXPECT_EQ(max, 0u);
  }
}

// A host allocator that records what it did and can be told to fail.
struct HostAllocator {
  Result allocateResult = QEL_OK;
  std::vector<void*> allocated;
  std::vector<void*> freed;
  static Result Allocate(void** memory, uint32_t size, void* context) {
    auto* self = static_cast<HostAllocator*>(context);
    // A negative preset fails the request before any memory is taken, so nothing is recorded.
    if (self->allocateResult < 0) return self->allocateResult;
    *memory = ::operator new(size);
    // Recording each block lets tests compare the freed list with it element by element.
    self->allocated.push_back(*memory);
    return QEL_OK;
  }
  static void Free(void* memory, void* context) {
    static_cast<HostAllocator*>(context)->freed.push_back(memory);
    ::operator delete(memory);
  }
};
const AllocatorTable kHostAllocatorTable = {1, HostAllocator::Free, HostAllocator::Allocate};

struct HostReceiver {
  Result deliverResult = QEL_OK;
  int deliverCalls = 0;
  void* delivered = nullptr;
  // Returns the preset result after recording, so a delivery can fail after the object already
  // exists.
  static Result Deliver(void* object, void* context) {
    auto* self = static_cast<HostReceiver*>(context);
    ++self->deliverCalls;
    self->delivered = object;
    return self->deliverResult;
  }
};
const ReceiverTable kHostReceiverTable = {1, HostReceiver::Deliver};

class FactoryTest : public ::testing::Test {
 protected:
  // The contexts point at the fixture's members, so reassigning those members in place keeps the
  // pointers valid.
  ObjectReceiver MakeReceiver(uint32_t version, bool hostAllocator) {
    return ObjectReceiver{&kHostReceiverTable, &receiver_, version,
                          {hostAllocator ? &kHostAllocatorTable : nullptr, &allocator_}};
  }
  Result Create(const ObjectReceiver& r, Result initResult = QEL_OK) {
    // 7u reaches the Widget constructor, which is why Alpha() later answers 7. A receiver version
    // of 2 gets QEL_E_NOT_SUPPORTED, and the init lambda's result decides whether delivery
    // happens.
    return CreateAndDeliver<Widget, IAlpha>(
        &r, 1, QEL_E_NOT_SUPPORTED, Placement::kReceiverAllocator,
        [initResult](Widget&) { return initResult; }, 7u);
  }
  HostAllocator allocator_;
  HostReceiver receiver_;
};

TEST_F(FactoryTest, DeliversThroughHostAllocatorAndDestroysThroughIt) {
  ObjectReceiver r = MakeReceiver(1, true);
  ASSERT_EQ(Create(r), QEL_OK);
  ASSERT_EQ(allocator_.allocated.size(), 1u);
  auto* alpha = static_cast<IAlpha*>(receiver_.delivered);
  EXPECT_EQ(alpha->Alpha(), 7u);
  // Destroying with the receiver's own allocator pair sends the block back to the host's Free.
  alpha->Destroy(&r.allocator);
  EXPECT_EQ(allocator_.freed, allocator_.allocated);
  EXPECT_EQ(gLiveWidgets, 0);
}

TEST_F(FactoryTest, VersionTooHighTouchesNothing) {
  ObjectReceiver r = MakeReceiver(2, true);
  // The version is checked before allocation, so a refused receiver sees no allocation and no
  // delivery.
  EXPECT_EQ(Create(r), QEL_E_NOT_SUPPORTED);
  EXPECT_TRUE(allocator_.allocated.empty());
  EXPECT_EQ(receiver_.deliverCalls, 0);
}

TEST_F(FactoryTest, FailuresReturnTheirCodeAndFreeThroughTheSameAllocator) {
  struct Case {
    Result allocate, init, deliver, expected;
    bool allocated, delivered;
  };
  // The rows cover three failures, each returning its own code. A failed allocation makes no block
  // and no delivery. A failed init makes a block, then frees it with no delivery. A failed
  // delivery frees the block it delivered.
  const Case cases[] = {
      {Result(0xE0075555u), QEL_OK, QEL_OK, Result(0xE0075555u), false, false},
      {QEL_OK, QEL_E_MALFORMED, QEL_OK, QEL_E_MALFORMED, true, false},
      {QEL_OK, QEL_OK, Result(0xE0071111u), Result(0xE0071111u), true, true},
  };
  for (const Case& c : cases) {
    // Fresh recorders for each row, because the allocated and freed lists are compared whole.
    allocator_ = HostAllocator{};
    receiver_ = HostReceiver{};
    allocator_.allocateResult = c.allocate;
    receiver_.deliverResult = c.deliver;
    ObjectReceiver r = MakeReceiver(1, true);
    EXPECT_EQ(Create(r, c.init), c.expected);
    EXPECT_EQ(!allocator_.allocated.empty(), c.allocated);
    EXPECT_EQ(allocator_.freed, allocator_.allocated);
    EXPECT_EQ(receiver_.deliverCalls, c.delivered ? 1 : 0);
    // Zero live widgets also shows that the destructor ran after a failed init or delivery, not
    // only after Destroy.
    EXPECT_EQ(gLiveWidgets, 0);
  }
}

TEST_F(FactoryTest, NullAllocatorTableUsesLibraryHeap) {
  // Version 0 is accepted, and a null allocator table sends the allocation to the library heap.
  // The host records nothing, and the object must be destroyed with kLibraryHeap.
  ObjectReceiver r = MakeReceiver(0, false);
  ASSERT_EQ(Create(r), QEL_OK);
  EXPECT_TRUE(allocator_.allocated.empty());
  static_cast<IAlpha*>(receiver_.delivered)->Destroy(&kLibraryHeap);
  EXPECT_EQ(gLiveWidgets, 0);
}

}  // namespace
}  // namespace qel
