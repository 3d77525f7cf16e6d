// A growable output-string record of the library's own, for text the engine must hold before
// writing it: the result of a character-set conversion, or a string argument that lies inside
// the caller's own output buffer. Small text stays in the object; longer text goes to the
// library heap.
#pragma once

#include <qel/qel.h>

#include <cstring>

#include "module/heap.h"
#include "module/result.h"
#include "util/output_string.h"

namespace qel {

template <class Char>
class ScratchText {
 public:
  ScratchText() {
    record_ = {&kTable, this, inline_, 0};
  }
  ~ScratchText() {
    if (record_.characters != inline_) HeapFree(record_.characters);
  }
  ScratchText(const ScratchText&) = delete;
  ScratchText& operator=(const ScratchText&) = delete;

  QelMutableStringRefBase2* Record() { return &record_; }
  const Char* Data() const { return static_cast<const Char*>(record_.characters); }
  uint32_t Length() const { return record_.length; }

 private:
  static constexpr uint32_t kInline = 64;

  static Result ResizeThunk(QelStringPair* pair, uint32_t n, void* context) {
    auto* self = static_cast<ScratchText*>(context);
    if (n > self->capacity_) {
      uint32_t grown = self->capacity_ + self->capacity_ / 2;
      uint32_t capacity = n > grown ? n : grown;
      if (capacity > UINT32_MAX / sizeof(Char)) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
      void* block = HeapAllocate(static_cast<size_t>(capacity) * sizeof(Char));
      if (block == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
      std::memcpy(block, pair->characters, static_cast<size_t>(pair->length) * sizeof(Char));
      if (pair->characters != self->inline_) HeapFree(pair->characters);
      pair->characters = block;
      self->capacity_ = capacity;
    }
    pair->length = n;
    return QEL_OK;
  }
  static Result ReserveThunk(QelStringPair*, uint32_t, void*) { return QEL_OK; }
  static constexpr QelMutableStringTable kTable = {1, &ResizeThunk, &ReserveThunk, nullptr,
                                                   nullptr};

  QelMutableStringRefBase2 record_;
  uint32_t capacity_ = kInline;
  Char inline_[kInline];
};

}  // namespace qel
