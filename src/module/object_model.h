// The object model every class of the library follows: interface bases whose C++ vtables are
// exactly the binary tables hosts call, one Cast for all interfaces of an object, Destroy
// through the creating allocator, and the factory pattern that hands new objects to a
// receiver.
//
// Why the bases look odd: under the Itanium C++ ABI each virtual function is one table entry
// in declaration order, but a virtual destructor takes two. Interface bases therefore declare
// no virtual destructor; the "destructor" entry of counted and destructible tables is an
// ordinary virtual function. A class with several interfaces gets one table pointer per base,
// and the compiler's this-adjusting thunks in the secondary tables are exactly the "step back
// to the object start" that Cast needs.
#pragma once

#include <qel/qel.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "module/result.h"

namespace qel {

// Interfaces whose table starts with Cast (the "plain" prefix).
class PlainInterface {
 public:
  virtual void* Cast(uint32_t id, uint32_t version, uint32_t* maxVersion) = 0;

 protected:
  ~PlainInterface() = default;
};

// Interfaces with the "counted" prefix: destructor entry, AddRef, Release, then Cast.
class CountedInterface {
 public:
  virtual void DestructorEntry() = 0;  // never called by hosts
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual void* Cast(uint32_t id, uint32_t version, uint32_t* maxVersion) = 0;

 protected:
  ~CountedInterface() = default;
};

// Interfaces with the "destructible" prefix: destructor entry, then Cast.
class DestructibleInterface {
 public:
  virtual void DestructorEntry() = 0;  // never called by hosts
  virtual void* Cast(uint32_t id, uint32_t version, uint32_t* maxVersion) = 0;

 protected:
  ~DestructibleInterface() = default;
};

// Plain interfaces whose slot 1 is Destroy(allocator).
class DestroyableInterface : public PlainInterface {
 public:
  virtual void Destroy(const ObjectAllocator* allocator) = 0;

 protected:
  ~DestroyableInterface() = default;
};

// One row of an object's interface table: which id it answers, up to which version, and where
// its table pointer sits.
struct InterfaceOffer {
  uint32_t id;
  uint32_t maxVersion;
  void* pointer;
};

// The one Cast: finds `id` among the offers, writes its maximum (0 when unknown) to
// `maxVersion` if given, and returns the pointer when `version` is within the maximum.
void* CastAmong(const InterfaceOffer* offers, size_t count, uint32_t id, uint32_t version,
                uint32_t* maxVersion);

// Mixin giving a class one Cast over all the interfaces it lists. Each interface class names
// itself with `static constexpr uint32_t kId` and `kMaxVersion`. The single final override
// serves every base's Cast slot, reached from any table through the compiler's thunks.
template <class... Interfaces>
class Implements : public Interfaces... {
 public:
  void* Cast(uint32_t id, uint32_t version, uint32_t* maxVersion) final {
    const InterfaceOffer offers[] = {
        {Interfaces::kId, Interfaces::kMaxVersion, static_cast<Interfaces*>(this)}...};
    return CastAmong(offers, sizeof...(Interfaces), id, version, maxVersion);
  }

 protected:
  ~Implements() = default;
};

// Memory of objects: the receiver's allocator when it has a table, else the library heap
// (non-throwing operator new, which the library routes to the process heap).
[[nodiscard]] Result AllocateObjectMemory(const ObjectAllocator* allocator, uint32_t size,
                                          void** memory);
void FreeObjectMemory(const ObjectAllocator* allocator, void* memory);

// Destroy(allocator) for a concrete class: runs its destructor and gives the memory back
// through the allocator that created it.
template <class T>
void DestroyObject(T* object, const ObjectAllocator* allocator) {
  object->~T();
  FreeObjectMemory(allocator, object);
}

// The library heap's allocator: a null table.
inline constexpr ObjectAllocator kLibraryHeap{nullptr, nullptr};

// Where a creating operation takes its object's memory from.
enum class Placement {
  kReceiverAllocator,  // the receiver's ObjectAllocator (its table, or the heap when null)
  kLibraryHeap,        // always the library heap; the receiver's allocator is ignored
};

// The factory pattern. Checks the receiver version against `maxVersion` (failing with
// `versionError` before any allocation), allocates and constructs a T from `args`, runs
// `init(T&)` (a callable returning Result), and delivers the pointer to interface `Iface`.
// On any failure after allocation the object is destroyed and its memory given back through
// the same allocator; a failing Deliver's code is returned as is.
template <class T, class Iface, class Init, class... Args>
[[nodiscard]] Result CreateAndDeliver(const ObjectReceiver* receiver, uint32_t maxVersion,
                                      Result versionError, Placement placement, Init&& init,
                                      Args&&... args) {
  if (receiver == nullptr || receiver->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (receiver->version > maxVersion) return QEL_FAIL(versionError);
  const ObjectAllocator* allocator =
      placement == Placement::kReceiverAllocator ? &receiver->allocator : &kLibraryHeap;
  void* memory = nullptr;
  QEL_TRY(AllocateObjectMemory(allocator, sizeof(T), &memory));
  T* object = new (memory) T(std::forward<Args>(args)...);
  Result r = init(*object);
  if (r >= 0) {
    r = receiver->table->Deliver(static_cast<Iface*>(object), receiver->context);
    if (r >= 0) return QEL_OK;
  }
  DestroyObject(object, allocator);
  return r;
}

// An init step that does nothing, for objects fully made by their constructor.
struct NoInit {
  template <class T>
  Result operator()(T&) const {
    return QEL_OK;
  }
};

}  // namespace qel
