// Objects of the NT stand-in and the process's handle table. Handles are small multiples of
// four (as on Windows); null and the pseudo handles are never valid entries.
#pragma once

#include <atomic>

#include "platform/nt_types.h"

namespace qelnt {

// A reference-counted object that handles point at. The table owns one reference per handle;
// calls that use an object take their own reference for the time of the call, so closing a
// handle on another thread never frees an object under a running call.
class NtObject {
 public:
  enum class Kind { kFile, kSection };

  explicit NtObject(Kind kind) : kind_(kind) {}
  NtObject(const NtObject&) = delete;
  NtObject& operator=(const NtObject&) = delete;
  virtual ~NtObject() = default;

  Kind kind() const { return kind_; }
  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  // Runs when the last handle to the object is closed (Windows' cleanup), before the table's
  // reference goes. Duplicated handles share the object, so earlier closes do not run it.
  virtual void OnHandleClose() {}
  // Handles now referring to the object (kept by the handle table).
  void AddHandle() { handles_.fetch_add(1, std::memory_order_relaxed); }
  // Returns true when this was the last handle.
  bool DropHandle() { return handles_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  // ZwWaitForSingleObject on this object.
  virtual NTSTATUS Wait();

 private:
  const Kind kind_;
  std::atomic<int32_t> refs_{1};
  std::atomic<int32_t> handles_{0};
};

// Holds one reference to an object and releases it at the end of its scope.
class ObjectRef {
 public:
  ObjectRef() = default;
  explicit ObjectRef(NtObject* object) : object_(object) {}
  ObjectRef(const ObjectRef&) = delete;
  ObjectRef& operator=(const ObjectRef&) = delete;
  ~ObjectRef() {
    if (object_ != nullptr) object_->Release();
  }
  NtObject* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  NtObject* object_ = nullptr;
};

// Gives `object` (with the caller's reference, which the table takes over) a handle. Null when
// memory runs out; the caller then still owns its reference.
HANDLE InsertHandle(NtObject* object);
// The object behind `handle` with a new reference, or null with STATUS_INVALID_HANDLE (no such
// handle) or STATUS_OBJECT_TYPE_MISMATCH (another kind) in `status`.
NtObject* ReferenceHandle(HANDLE handle, NtObject::Kind kind, NTSTATUS* status);
// The object behind `handle`, whatever its kind, with a new reference; null when there is none.
NtObject* ReferenceAnyHandle(HANDLE handle);

}  // namespace qelnt
