// Mapped views that point at bytes the stream already holds in memory (memory streams), and
// the delivery of any view through a receiver.
#pragma once

#include "fs/stream.h"

namespace qel {

// A view over memory owned by its stream: flushing has nothing to do, releasing only frees
// the view object.
class MemoryView final : public IMappedView {
 public:
  void* Cast(uint32_t id, uint32_t version, uint32_t* maxVersion) override;
  Result Flush() override { return QEL_OK; }
  Result Destroy() override;
  void DestructorEntry() override {}
};

// Hands a view made on the library heap to the receiver: receivers asking for version 2 or
// more are refused with QEL_E_INVALID_ARGUMENT; a failing Deliver destroys the view and
// returns its code.
[[nodiscard]] Result DeliverView(IMappedView* view, const ObjectReceiver* receiver);

// A receiver table whose Deliver stores the view in the IMappedView* its context points at,
// for library code that maps a view for its own use.
extern const ReceiverTable kKeepViewReceiverTable;

}  // namespace qel
