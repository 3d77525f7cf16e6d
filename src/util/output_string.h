// Writing into a caller's output-string record (QelMutableStringRefBase2): every operation
// that returns text or bytes goes through this, so the record's Resize/Reserve contract is kept
// in one place. `Char` is the element type (char / uint8_t for 8-bit records, char16_t for
// UTF-16 records).
#pragma once

#include <qel/qel.h>

#include <cstring>

#include "module/heap.h"
#include "module/result.h"

namespace qel {

template <class Char>
class OutputString {
 public:
  explicit OutputString(QelMutableStringRefBase2* record) : record_(record) {}

  uint32_t Length() const { return record_->length; }
  Char* Data() const { return static_cast<Char*>(record_->characters); }

  // Makes the record hold exactly `length` elements (existing ones kept); the record's own
  // code on failure.
  [[nodiscard]] Result Resize(uint32_t length) {
    return record_->table->Resize(Pair(), length, record_->context);
  }
  // A capacity hint; the record's code on failure.
  [[nodiscard]] Result Reserve(uint32_t capacity) {
    return record_->table->Reserve(Pair(), capacity, record_->context);
  }
  // The size hint of tables above version 1: true and the hinted working length (and whether
  // it is exact) when the record offers one.
  bool Hint(uint32_t* length, bool* exact) const {
    if (record_->table->version <= 1 || record_->table->Hint == nullptr) return false;
    uint8_t flag = 0;
    *length = record_->table->Hint(&flag, record_->context);
    *exact = flag != 0;
    return true;
  }

  // Replaces the content with `count` elements. The elements may lie in the record's own
  // buffer: they are then copied aside first, since Resize may move the buffer.
  [[nodiscard]] Result Assign(const Char* data, uint32_t count) {
    if (Aliases(data, count)) return WithPrivateCopy(data, count, &OutputString::Assign);
    QEL_TRY(Resize(count));
    if (count != 0) std::memmove(Data(), data, count * sizeof(Char));
    return QEL_OK;
  }
  // Appends `count` elements: one Resize to the new length, then the copy. The elements may
  // lie in the record's own buffer.
  [[nodiscard]] Result Append(const Char* data, uint32_t count) {
    if (Aliases(data, count)) return WithPrivateCopy(data, count, &OutputString::Append);
    uint32_t old = Length();
    if (count > UINT32_MAX - old) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    QEL_TRY(Resize(old + count));
    if (count != 0) std::memmove(Data() + old, data, count * sizeof(Char));
    return QEL_OK;
  }
  // Appends `count` copies of `c`.
  [[nodiscard]] Result AppendFill(Char c, uint32_t count) {
    uint32_t old = Length();
    if (count > UINT32_MAX - old) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    QEL_TRY(Resize(old + count));
    for (uint32_t i = 0; i < count; ++i) Data()[old + i] = c;
    return QEL_OK;
  }
  // Empties the record (used where a failed operation must leave an empty output); ignores a
  // failing Resize because there is nothing better to report than the original failure.
  void Clear() { (void)Resize(0); }

  // True when [p, p + count) lies inside the record's current buffer, so an operation must
  // copy its input aside before resizing.
  bool Aliases(const void* p, uint32_t count) const {
    const char* begin = static_cast<const char*>(record_->characters);
    const char* end = begin + static_cast<size_t>(record_->length) * sizeof(Char);
    const char* q = static_cast<const char*>(p);
    return begin != nullptr && q < end && q + static_cast<size_t>(count) * sizeof(Char) > begin;
  }

  QelMutableStringRefBase2* Record() const { return record_; }

 private:
  // Runs `op` on a heap copy of elements that lie inside the record's buffer.
  Result WithPrivateCopy(const Char* data, uint32_t count,
                         Result (OutputString::*op)(const Char*, uint32_t)) {
    auto* copy = static_cast<Char*>(HeapAllocate(static_cast<size_t>(count) * sizeof(Char)));
    if (copy == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    std::memcpy(copy, data, static_cast<size_t>(count) * sizeof(Char));
    Result r = (this->*op)(copy, count);
    HeapFree(copy);
    return r;
  }
  QelStringPair* Pair() const { return reinterpret_cast<QelStringPair*>(&record_->characters); }
  QelMutableStringRefBase2* record_;
};

using OutputBytes = OutputString<uint8_t>;
using OutputText8 = OutputString<char>;
using OutputText16 = OutputString<char16_t>;

}  // namespace qel
