// The stream interfaces as C++ bases: interface 33 (random-access stream), its serialisation
// facet 32, and the mapped view (interface 34). Their vtables are the tables of qel_stream.h.
#pragma once

#include <qel/qel.h>

#include "module/object_model.h"

namespace qel {

class IHandleTransfer;  // handle_transfer.h

// Interface 33. Slot comments give the table position.
class IStream : public DestroyableInterface {
 public:
  static constexpr uint32_t kId = QEL_IID_STREAM;
  static constexpr uint32_t kMaxVersion = 1;
  virtual Result Read(void* buffer, uint32_t n, uint32_t* count) = 0;                   // 2
  virtual Result Write(const void* buffer, uint32_t n, uint32_t* count) = 0;            // 3
  virtual Result GetPosition(uint64_t* position) = 0;                                   // 4
  virtual Result Seek(int64_t offset, uint32_t origin) = 0;                             // 5
  virtual Result GetSize(uint64_t* size) = 0;                                           // 6
  virtual Result SetSize(uint64_t size) = 0;                                            // 7
  virtual Result ReadAt(uint64_t offset, void* buffer, uint32_t n, uint32_t* count) = 0;  // 8
  virtual Result WriteAt(uint64_t offset, const void* buffer, uint32_t n,
                         uint32_t* count) = 0;  // 9
  virtual Result MapView(uint64_t offset, uint32_t length, const ObjectReceiver* receiver,
                         uint32_t readOnly) = 0;  // 10
  virtual void DestructorEntry(uint32_t flags) = 0;  // 11, never called by hosts
  virtual Result Close() = 0;                        // 12
  virtual uint8_t IsOpen() = 0;                      // 13
  virtual uint8_t IsAsynchronous() = 0;              // 14
  virtual uint8_t CanRead() = 0;                     // 15
  virtual uint8_t CanWrite() = 0;                    // 16

 protected:
  ~IStream() = default;
};

// Interface 32: saving a stream's state into another stream and loading it back. Every saved
// form starts with a 2-byte kind tag, read by whoever dispatches on it.
class IStreamSerialization : public PlainInterface {
 public:
  static constexpr uint32_t kId = QEL_IID_STREAM_SERIALIZATION;
  static constexpr uint32_t kMaxVersion = 1;
  virtual uint8_t CanSave(uint32_t argument) = 0;                // 1
  virtual Result Save(IStream* target, IHandleTransfer* transfer) = 0;      // 2
  virtual Result Load(IStream* source, IHandleTransfer* transfer) = 0;      // 3

 protected:
  ~IStreamSerialization() = default;
};

// Kind tags of the saved forms.
inline constexpr uint16_t kStreamTagWindow = 3;
inline constexpr uint16_t kStreamTagFile = 4;
inline constexpr uint16_t kStreamTagTemporaryFile = 6;
inline constexpr uint16_t kStreamTagMemory = 7;

// Interface 34. The fields after the table pointer are part of the binary interface (hosts
// read them), laid out as QelMappedView in qel_stream.h.
class IMappedView : public PlainInterface {
 public:
  static constexpr uint32_t kId = QEL_IID_MAPPED_VIEW;
  static constexpr uint32_t kMaxVersion = 1;
  virtual Result Flush() = 0;            // 1
  virtual Result Destroy() = 0;          // 2: releases the view and frees it
  virtual void DestructorEntry() = 0;    // never called by hosts

  uint8_t* base = nullptr;         // address of the view's first byte (the view start)
  QelUInt64A8 requestedOffset = 0; // the offset the caller asked for
  uint32_t usableLength = 0;       // bytes usable from the requested offset
  QelUInt64A8 viewStart = 0;       // offset of `base` in the stream
  uint32_t viewSize = 0;           // bytes mapped from `base`
  uint8_t reachesEnd = 0;          // the view ends at the end of the data
  uint8_t readOnly = 0;
  void* owner = nullptr;           // the stream the view belongs to

  // The fields hosts read sit where QelMappedView says (checked in mapped_view.cpp).

  // The data of the requested offset.
  uint8_t* RequestedData() const { return base + (requestedOffset - viewStart); }

 protected:
  ~IMappedView() = default;
};

// Usable length of a view: 0 when the view does not reach the requested offset, else what the
// view holds from there, capped by a non-zero requested length.
uint32_t UsableViewLength(uint64_t viewStart, uint32_t viewSize, uint64_t requestedOffset,
                          uint32_t requestedLength);

// Reads `n` bytes completely through Read: QEL_E_END_OF_DATA when fewer come.
[[nodiscard]] Result ReadExactly(IStream* stream, void* buffer, uint32_t n);
// Writes `n` bytes through Write.
[[nodiscard]] Result WriteAll(IStream* stream, const void* buffer, uint32_t n);
// Little-endian integers through a stream, for the saved forms.
[[nodiscard]] Result WriteLe(IStream* stream, uint64_t value, uint32_t bytes);
[[nodiscard]] Result ReadLe(IStream* stream, uint64_t* value, uint32_t bytes);

// Copies the source into the destination in 4096-byte blocks until the source has no more
// data (the end of data counts as success); the first read or write failure is returned.
[[nodiscard]] Result CopyFrom(IStream* destination, IStream* source);

// MapView, then checks the delivered view: none usable gives QEL_E_END_OF_DATA (the view is
// released), fewer bytes than `length` give QEL_S_SHORT_READ (the view is kept).
[[nodiscard]] Result MapAtLeast(IStream* stream, uint64_t offset, uint32_t length,
                                IMappedView** view, bool readOnly);

}  // namespace qel
