// The library's own growable strings: short texts live in an inline area of 16 units, longer
// ones in a process-heap block; every failure is a Result (0xE0010001 for memory) and leaves
// the previous content; the stored units always end with a terminating zero so the text can be
// handed to NT calls as it is. WideString (UTF-16) and NarrowString (bytes) are the two
// instances (wide_string.h, narrow_string.h).
//
// Layout: begin, end (one past the terminator) and capacity end, plus the inline area and a
// flag saying whether the content uses it. Empty means begin == end (no terminator stored).
//
// Growth: Reserve first tries to grow in place (within the inline area, or on the heap with
// RtlReAllocateHeap's in-place-only flag) and only then moves. Editing reserves 1.5 times
// what is needed when `kGrowByHalf` (the wide string), so repeated appends are amortised;
// Assign always reserves exactly.
#pragma once

#include <cstdint>
#include <cstring>

#include "module/result.h"
#include "platform/nt_heap.h"
#include "util/string_view.h"

namespace qel {

template <class Char, bool kGrowByHalf>
class SmallString {
 public:
  static constexpr uint32_t kInlineUnits = 16;
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;
  // Requests of this many units or more fail.
  static constexpr uint32_t kMaxUnits = 0x7FFFFFFFu;

  SmallString() = default;
  SmallString(const SmallString&) = delete;
  SmallString& operator=(const SmallString&) = delete;
  ~SmallString() { FreeHeap(); }

  // Units before the terminator.
  uint32_t Length() const {
    uint32_t stored = static_cast<uint32_t>(end_ - begin_);
    return stored > 1 ? stored - 1 : 0;
  }
  bool IsEmpty() const { return Length() == 0; }
  // The zero-terminated text; a static empty text when nothing is stored.
  const Char* Text() const { return begin_ == end_ ? EmptyText() : begin_; }
  // Address of unit `index` (the terminator at index == Length()); the static empty text when
  // the string is empty or the index is past the terminator.
  const Char* Element(uint32_t index) const {
    return (begin_ == end_ || index > Length()) ? EmptyText() : begin_ + index;
  }
  Char* Element(uint32_t index) {
    return (begin_ == end_ || index > Length()) ? const_cast<Char*>(EmptyText()) : begin_ + index;
  }
  uint32_t Capacity() const { return static_cast<uint32_t>(capacityEnd_ - begin_); }
  bool UsesInlineArea() const { return inlineInUse_; }

  // Makes room for `units` units (terminator included). `exact` asks for no spare room.
  [[nodiscard]] Result Reserve(uint32_t units, bool exact) {
    if (units <= Capacity()) return QEL_OK;
    if (units >= kMaxUnits) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    if (!inlineInUse_ && begin_ != nullptr &&
        RtlReAllocateHeap(RtlProcessHeap(), HEAP_REALLOC_IN_PLACE_ONLY, begin_,
                          units * sizeof(Char)) != nullptr) {
      capacityEnd_ = begin_ + units;
      return QEL_OK;
    }
    uint32_t capacity = units;
    if (kGrowByHalf && !exact) capacity = units > UINT32_MAX - units / 2 ? UINT32_MAX
                                                                         : units + units / 2;
    if (capacity < kInlineUnits) capacity = kInlineUnits;
    if (capacity >= kMaxUnits) capacity = units;  // the spare room is a wish, not a need
    Char* storage;
    bool toInline = !inlineInUse_ && capacity == kInlineUnits;
    if (toInline) {
      storage = inline_;
    } else {
      storage = static_cast<Char*>(RtlAllocateHeap(RtlProcessHeap(), 0, capacity * sizeof(Char)));
      if (storage == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    }
    uint32_t stored = static_cast<uint32_t>(end_ - begin_);
    if (stored != 0) std::memcpy(storage, begin_, stored * sizeof(Char));
    FreeHeap();
    inlineInUse_ = toInline;
    begin_ = storage;
    end_ = storage + stored;
    capacityEnd_ = storage + capacity;
    return QEL_OK;
  }

  // Replaces the content; a null pointer or a length of 0 empties the string. The source may
  // lie inside this string.
  [[nodiscard]] Result Assign(const Char* text, uint32_t length) {
    length = BasicStringView<Char>{text, length}.Size();
    if (length == 0) {
      end_ = begin_;
      return QEL_OK;
    }
    if (length >= kMaxUnits) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    if (Inside(text)) {
      // Part of our own text: it stays where it is, only the end moves.
      std::memmove(begin_, text, length * sizeof(Char));
      SetLength(length);
      return QEL_OK;
    }
    QEL_TRY(Reserve(length + 1, true));
    std::memcpy(begin_, text, length * sizeof(Char));
    SetLength(length);
    return QEL_OK;
  }
  [[nodiscard]] Result Assign(BasicStringView<Char> view) {
    return Assign(view.pointer, view.length);
  }

  [[nodiscard]] Result Append(const Char* text, uint32_t length) {
    return Insert(Length(), text, length);
  }
  [[nodiscard]] Result Append(BasicStringView<Char> view) {
    return Append(view.pointer, view.length);
  }

  // Inserts at unit `index` (cut to the length). The source may lie inside this string.
  [[nodiscard]] Result Insert(uint32_t index, const Char* text, uint32_t length) {
    length = BasicStringView<Char>{text, length}.Size();
    if (length == 0) return QEL_OK;
    uint32_t old = Length();
    if (index > old) index = old;
    if (length >= kMaxUnits - old - 1) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    // A source inside our text is remembered by offset: Reserve may move the storage.
    bool inside = Inside(text);
    uint32_t offset = inside ? static_cast<uint32_t>(text - begin_) : 0;
    QEL_TRY(Reserve(old + length + 1, false));
    if (inside) text = begin_ + offset;
    Char* at = begin_ + index;
    std::memmove(at + length, at, (old - index) * sizeof(Char));
    if (inside) {
      // The part of the source behind the insertion point has moved by `length` units.
      uint32_t before = offset < index ? (index - offset < length ? index - offset : length) : 0;
      std::memmove(at, text, before * sizeof(Char));
      const Char* rest = text + before + (offset + before >= index ? length : 0);
      std::memmove(at + before, rest, (length - before) * sizeof(Char));
    } else {
      std::memcpy(at, text, length * sizeof(Char));
    }
    SetLength(old + length);
    return QEL_OK;
  }

  // Removes `count` units from `index` (both cut to the length; kZeroTerminated removes the
  // rest).
  void Erase(uint32_t index, uint32_t count) {
    uint32_t old = Length();
    if (index >= old) return;
    if (count > old - index) count = old - index;
    std::memmove(begin_ + index, begin_ + index + count, (old - index - count) * sizeof(Char));
    SetLength(old - count);
  }

  // `target` receives units [index, index + count) of this string, cut to the length; the
  // target may be this string.
  [[nodiscard]] Result SubstringInto(SmallString& target, uint32_t index, uint32_t count) const {
    uint32_t length = Length();
    if (index > length) index = length;
    if (count > length - index) count = length - index;
    if (&target == this) {
      target.Erase(index + count, kZeroTerminated);
      target.Erase(0, index);
      return QEL_OK;
    }
    return target.Assign(begin_ == nullptr ? nullptr : begin_ + index, count);
  }

  // Index of the first occurrence of units[0, count) at or after `start`, or kNotFound. An
  // empty pattern is found at `start` when start is within the text.
  uint32_t Find(const Char* units, uint32_t count, uint32_t start) const {
    uint32_t length = Length();
    if (start > length) return kNotFound;
    if (count == 0) return start;
    if (count > length - start) return kNotFound;
    for (uint32_t i = start; i <= length - count; ++i) {
      if (begin_[i] == units[0] && std::memcmp(begin_ + i, units, count * sizeof(Char)) == 0) {
        return i;
      }
    }
    return kNotFound;
  }

  // -1, 0 or 1: unit-wise over the shorter length, then the shorter text is less.
  int Compare(const Char* text, uint32_t length) const {
    length = BasicStringView<Char>{text, length}.Size();
    uint32_t mine = Length();
    uint32_t common = mine < length ? mine : length;
    for (uint32_t i = 0; i < common; ++i) {
      if (begin_[i] != text[i]) return begin_[i] < text[i] ? -1 : 1;
    }
    return mine == length ? 0 : (mine < length ? -1 : 1);
  }

  // Replaces every occurrence of the pattern, searching on after each inserted replacement.
  // 0x6001004C and no change when there is none. An empty pattern would match between every
  // two units forever: 0xE0010002. The result is built aside and swapped in only when every
  // step succeeded, so a failure leaves the content as it was.
  [[nodiscard]] Result ReplaceAll(const Char* pattern, uint32_t patternLength,
                                  const Char* replacement, uint32_t replacementLength) {
    patternLength = BasicStringView<Char>{pattern, patternLength}.Size();
    replacementLength = BasicStringView<Char>{replacement, replacementLength}.Size();
    if (patternLength == 0) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
    uint32_t at = Find(pattern, patternLength, 0);
    if (at == kNotFound) return QEL_S_NOTHING_REPLACED;
    SmallString result;
    uint32_t from = 0;
    while (at != kNotFound) {
      QEL_TRY(result.Append(begin_ + from, at - from));
      QEL_TRY(result.Append(replacement, replacementLength));
      from = at + patternLength;
      at = Find(pattern, patternLength, from);
    }
    QEL_TRY(result.Append(begin_ + from, Length() - from));
    if (result.Length() == 0) {
      end_ = begin_;
      return QEL_OK;
    }
    Swap(result);
    return QEL_OK;
  }

  // Room for `length` units plus a terminator (kZeroTerminated keeps the current length); the
  // terminator is stored at `length`, which becomes the length. Null on failure (content kept).
  Char* WritableBuffer(uint32_t length) {
    if (length == kZeroTerminated) length = Length();
    if (length >= kMaxUnits || Reserve(length + 1, true) < 0) return nullptr;
    SetLength(length);
    return begin_;
  }
  // After a caller wrote into WritableBuffer: the length becomes `length` (kZeroTerminated
  // measures up to the first zero within the buffer) and a terminator follows it. 0xE0010002
  // when the length does not fit the reserved room.
  [[nodiscard]] Result CommitLength(uint32_t length) {
    uint32_t capacity = Capacity();
    if (length == kZeroTerminated) {
      length = 0;
      while (length < capacity && begin_[length] != 0) ++length;
    }
    if (capacity == 0 ? length != 0 : length >= capacity) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
    if (capacity == 0) return QEL_OK;
    SetLength(length);
    return QEL_OK;
  }

  // Exchanges contents, inline ones included.
  void Swap(SmallString& other) {
    if (&other == this) return;
    Char mine[kInlineUnits];
    std::memcpy(mine, inline_, sizeof mine);
    std::memcpy(inline_, other.inline_, sizeof mine);
    std::memcpy(other.inline_, mine, sizeof mine);
    auto rebase = [](SmallString& s, SmallString& from) {
      // s took over from's pointers; inline ones must point into s's own area.
      if (s.inlineInUse_) {
        s.end_ = s.inline_ + (s.end_ - from.inline_);
        s.capacityEnd_ = s.inline_ + kInlineUnits;
        s.begin_ = s.inline_;
      }
    };
    Char* b = begin_;
    Char* e = end_;
    Char* c = capacityEnd_;
    bool i = inlineInUse_;
    begin_ = other.begin_, end_ = other.end_, capacityEnd_ = other.capacityEnd_;
    inlineInUse_ = other.inlineInUse_;
    other.begin_ = b, other.end_ = e, other.capacityEnd_ = c, other.inlineInUse_ = i;
    rebase(*this, other);
    rebase(other, *this);
  }

 private:
  static const Char* EmptyText() {
    static const Char kEmpty[1] = {0};
    return kEmpty;
  }
  bool Inside(const Char* p) const { return p != nullptr && p >= begin_ && p < end_; }
  void SetLength(uint32_t length) {
    begin_[length] = 0;
    end_ = begin_ + length + 1;
  }
  void FreeHeap() {
    if (!inlineInUse_ && begin_ != nullptr) RtlFreeHeap(RtlProcessHeap(), 0, begin_);
  }

  Char inline_[kInlineUnits];
  bool inlineInUse_ = false;
  Char* begin_ = nullptr;
  Char* end_ = nullptr;
  Char* capacityEnd_ = nullptr;
};

}  // namespace qel
