// The handle-transfer object (interface 39) that saving and loading streams use to carry open
// handles from one stream object to another, and the loader that reads a saved stream's kind
// tag and rebuilds the stream.
#pragma once

#include "fs/stream.h"
#include "platform/nt_types.h"

namespace qel {

class IHandleTransfer : public DestructibleInterface {
 public:
  static constexpr uint32_t kId = QEL_IID_SERIALIZATION_CALLBACK;
  static constexpr uint32_t kMaxVersion = 1;
  virtual Result Reserved1() = 0;  // 1
  // 2: the next handle handed over, in order; the caller now owns it. QEL_E_NO_MORE_ITEMS when
  // none is left.
  virtual Result ObtainHandle(uint64_t* handle) = 0;
  virtual Result Reserved3() = 0;  // 3
  // 4: keeps a duplicate of `handle` (the caller keeps its own).
  virtual Result HandOver(uint64_t handle) = 0;

 protected:
  ~IHandleTransfer() = default;
};

// An in-process transfer: handed-over handles are duplicated and queued; those never obtained
// are closed with the object.
class HandleTransfer final : public Implements<IHandleTransfer> {
 public:
  HandleTransfer() = default;
  ~HandleTransfer();
  HandleTransfer(const HandleTransfer&) = delete;
  HandleTransfer& operator=(const HandleTransfer&) = delete;

  void DestructorEntry() override {}
  Result Reserved1() override { return QEL_FAIL(QEL_E_NOT_SUPPORTED); }
  Result ObtainHandle(uint64_t* handle) override;
  Result Reserved3() override { return QEL_FAIL(QEL_E_NOT_SUPPORTED); }
  Result HandOver(uint64_t handle) override;

  uint32_t Pending() const { return count_ - next_; }

 private:
  HANDLE* handles_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  uint32_t next_ = 0;
};

// Reads a saved stream from `source` (kind tag first) and rebuilds it on the library heap:
// memory streams (7), file streams (4) and window streams (3, which then own the underlying
// stream saved inside them). QEL_E_NOT_SUPPORTED for other tags. The caller destroys the result
// with the library-heap allocator.
[[nodiscard]] Result LoadSavedStream(IStream* source, IHandleTransfer* transfer, IStream** stream);

}  // namespace qel
