// Shared pieces of mapped views.
#include "fs/mapped_view.h"

#include "module/heap.h"

#include <cstddef>

namespace qel {

namespace {
// The C++ view object and the C record hosts read must agree field by field.
struct ViewLayoutProbe final : IMappedView {
  void* Cast(uint32_t, uint32_t, uint32_t*) override { return nullptr; }
  Result Flush() override { return QEL_OK; }
  Result Destroy() override { return QEL_OK; }
  void DestructorEntry() override {}
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each assertion keeps one field of the probe at the same offset as in QelMappedView, so a host
// reading the C record through a view pointer sees what the C++ code wrote; a moved or inserted
// member stops the build here.
static_assert(offsetof(ViewLayoutProbe, base) == offsetof(QelMappedView, base));
static_assert(offsetof(ViewLayoutProbe, requestedOffset) == offsetof(QelMappedView, requestedOffset));
static_assert(offsetof(ViewLayoutProbe, usableLength) == offsetof(QelMappedView, usableLength));
static_assert(offsetof(ViewLayoutProbe, viewStart) == offsetof(QelMappedView, viewStart));
static_assert(offsetof(ViewLayoutProbe, viewSize) == offsetof(QelMappedView, viewSize));
static_assert(offsetof(ViewLayoutProbe, reachesEnd) == offsetof(QelMappedView, reachesEnd));
static_assert(offsetof(ViewLayoutProbe, readOnly) == offsetof(QelMappedView, readOnly));
static_assert(offsetof(ViewLayoutProbe, owner) == offsetof(QelMappedView, owner));
#pragma GCC diagnostic pop
}  // namespace

// Builds a one-entry offer list holding only the IMappedView face of this object and leaves the
// matching of id and version to CastAmong.
void* MemoryView::Cast(uint32_t id, uint32_t version, uint32_t* maxVersion) {
  const InterfaceOffer offer{kId, kMaxVersion, static_cast<IMappedView*>(this)};
  return CastAmong(&offer, 1, id, version, maxVersion);
}

// HeapDelete pairs with the HeapNew in MemoryStream::MapView; the object must not be used after
// this returns.
Result MemoryView::Destroy() {
  HeapDelete(this);
  return QEL_OK;
}

// Example: viewStart 100, viewSize 50, requestedOffset 120 gives 30 usable bytes; a length of 10
// gives 10, a length of 40 is cut to 30, and offset 150 or 90 gives 0.
uint32_t UsableViewLength(uint64_t viewStart, uint32_t viewSize, uint64_t requestedOffset,
                          uint32_t requestedLength) {
  // Testing requestedOffset < viewStart first keeps the subtraction from wrapping, and the second
  // test keeps the difference below viewSize, so the cast below loses nothing.
  if (requestedOffset < viewStart || requestedOffset - viewStart >= viewSize) return 0;
  uint32_t usable = viewSize - static_cast<uint32_t>(requestedOffset - viewStart);
  // A zero length asks for everything up to the end of the view.
  return requestedLength != 0 && requestedLength < usable ? requestedLength : usable;
}

Result DeliverView(IMappedView* view, const ObjectReceiver* receiver) {
  Result r = QEL_OK;
  if (receiver == nullptr || receiver->table == nullptr || receiver->version >= 2) {
    r = QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  } else {
    r = receiver->table->Deliver(view, receiver->context);
  }
  // Any failure, whether the refusal above or Deliver's own code, destroys the view, so the caller
  // never has to clean it up; any non-negative code from Deliver is reported as QEL_OK.
  if (r < 0) {
    (void)view->Destroy();
    return r;
  }
  return QEL_OK;
}

namespace {
// context must point at an IMappedView* slot; nothing here destroys the view, so it stays alive
// after the call.
Result KeepView(void* object, void* context) {
  *static_cast<IMappedView**>(context) = static_cast<IMappedView*>(object);
  return QEL_OK;
}
}  // namespace

// Version 1 passes the version check in DeliverView, which refuses 2 and above.
const ReceiverTable kKeepViewReceiverTable = {1, KeepView};

}  // namespace qel
