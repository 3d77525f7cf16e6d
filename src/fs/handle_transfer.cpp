// The in-process handle transfer and the saved-stream loader.
#include "fs/handle_transfer.h"

#include "fs/file_stream.h"
#include "fs/memory_stream.h"
#include "fs/window_stream.h"
#include "module/heap.h"
#include "platform/nt_heap.h"
#include "platform/nt_object.h"
#include "platform/nt_status.h"

namespace qel {

HandleTransfer::~HandleTransfer() {
  // Only handles never obtained, from next_ to count_, are closed; obtained ones belong to the
  // caller.
  for (uint32_t i = next_; i < count_; ++i) (void)ZwClose(handles_[i]);
  HeapFree(handles_);
}

Result HandleTransfer::HandOver(uint64_t handle) {
  if (count_ == capacity_) {
    // Grows by half plus 4: 0 to 4, 4 to 10, 10 to 19; room is made before duplicating, so a
    // failed duplication leaves count_ unchanged.
    uint32_t capacity = capacity_ + capacity_ / 2 + 4;
    void* grown = handles_ == nullptr
                      ? HeapAllocate(capacity * sizeof(HANDLE))
                      : RtlReAllocateHeap(RtlProcessHeap(), 0, handles_, capacity * sizeof(HANDLE));
    if (grown == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    handles_ = static_cast<HANDLE*>(grown);
    capacity_ = capacity;
  }
  HANDLE copy = nullptr;
  NTSTATUS status =
      ZwDuplicateObject(NtCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle)),
                        NtCurrentProcess(), &copy, 0, 0, DUPLICATE_SAME_ACCESS);
  if (!NT_SUCCESS(status)) return ResultFromNtStatus(status);
  handles_[count_++] = copy;
  return QEL_OK;
}

Result HandleTransfer::ObtainHandle(uint64_t* handle) {
  if (handle == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (next_ == count_) return QEL_FAIL(QEL_E_NO_MORE_ITEMS);
  *handle = static_cast<uint64_t>(static_cast<int64_t>(reinterpret_cast<intptr_t>(handles_[next_++])));
  return QEL_OK;
}

namespace {

template <class T>
Result LoadInto(IStream* source, IHandleTransfer* transfer, T* object, IStream** stream) {
  // A null object means Make could not allocate; a failed Load destroys the object so nothing
  // half-loaded is returned.
  if (object == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  Result r = object->Load(source, transfer);
  if (r < 0) {
    object->Destroy(&kLibraryHeap);
    return r;
  }
  *stream = object;
  return QEL_OK;
}

// The library heap's allocation for the saved stream kinds.
template <class T, class... Args>
T* Make(Args&&... args) {
  void* memory = nullptr;
  if (AllocateObjectMemory(&kLibraryHeap, sizeof(T), &memory) < 0) return nullptr;
  // Constructed in place in library-heap memory, matching the kLibraryHeap allocator that LoadInto
  // and callers destroy with.
  return new (memory) T(std::forward<Args>(args)...);
}

}  // namespace

Result LoadSavedStream(IStream* source, IHandleTransfer* transfer, IStream** stream) {
  if (source == nullptr || stream == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  uint64_t tag = 0;
  QEL_TRY(ReadLe(source, &tag, 2));
  switch (tag) {
    case kStreamTagMemory:
      return LoadInto(source, transfer, Make<MemoryStream>(), stream);
    case kStreamTagFile:
      return LoadInto(source, transfer, Make<FileStream>(), stream);
    case kStreamTagWindow: {
      IStream* underlying = nullptr;
      // A saved window holds its underlying stream first, loaded recursively, then the window's
      // own fields; if the window cannot be allocated, the already loaded underlying is destroyed.
      QEL_TRY(LoadSavedStream(source, transfer, &underlying));
      WindowStream* window = Make<WindowStream>(underlying, 0, 0);
      if (window == nullptr) {
        underlying->Destroy(&kLibraryHeap);
        return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
      }
      window->OwnUnderlying();
      return LoadInto(source, transfer, window, stream);
    }
    default:
      return QEL_FAIL(QEL_E_NOT_SUPPORTED);
  }
}

}  // namespace qel
