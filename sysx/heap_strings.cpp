// The heap strings of the support library and the output-record helpers. Both buffer classes
// share one implementation over their record: `characters`, `length` and a capacity that
// counts the terminator.
#include <cstring>

#include "platform/nt_heap.h"
#include "platform/sysx_strings.h"

namespace {

// Shared helpers over a record. Capacity counts units including the terminator; it is kept outside
// the record and passed by reference.
template <class Char>
struct Ops {
  static Char* Data(QelMutableStringRefBase2& r) { return static_cast<Char*>(r.characters); }

  // Makes room for `units` units (terminator included), growing by half; content kept.
  static Result Grow(QelMutableStringRefBase2& r, uint32_t& capacity, uint32_t units) {
    // A request at or above 0x7FFFFFFF / sizeof(Char) units fails, keeping the byte size below
    // 2^31. Example: capacity 20 and units 21 give 30; capacity 0 and units 5 give the 16-unit
    // minimum. If growth by half would cross the limit, exactly `units` is requested instead.
    if (units <= capacity) return QEL_OK;
    if (units >= 0x7FFFFFFFu / sizeof(Char)) return QEL_E_OUT_OF_MEMORY;
    uint32_t wanted = capacity + capacity / 2;
    if (wanted < units) wanted = units;
    if (wanted < 16) wanted = 16;
    if (wanted >= 0x7FFFFFFFu / sizeof(Char)) wanted = units;
    // Reallocation may move the block, so pointers into the old block are invalid afterwards. On
    // failure the old block and capacity are kept.
    void* block = r.characters == nullptr
                      ? RtlAllocateHeap(RtlProcessHeap(), 0, wanted * sizeof(Char))
                      : RtlReAllocateHeap(RtlProcessHeap(), 0, r.characters, wanted * sizeof(Char));
    if (block == nullptr) return QEL_E_OUT_OF_MEMORY;
    r.characters = block;
    capacity = wanted;
    return QEL_OK;
  }

  // Asks for length + 1 units to leave room for the terminator. Units between the old and new
  // length are zeroed, and a shorter length only moves the terminator. Example: going from length
  // 3 to 5 zeroes units 3 and 4 and writes the zero at 5.
  static Result Resize(QelMutableStringRefBase2& r, uint32_t& capacity, uint32_t length) {
    if (length >= 0x7FFFFFFFu) return QEL_E_OUT_OF_MEMORY;
    Result g = Grow(r, capacity, length + 1);
    if (g < 0) return g;
    Char* d = Data(r);
    if (length > r.length) std::memset(d + r.length, 0, (length - r.length) * sizeof(Char));
    d[length] = 0;
    r.length = length;
    return QEL_OK;
  }

  // Null text counts as empty whatever the length; 0xFFFFFFFF means count up to the zero.
  static uint32_t Measure(const Char* text, uint32_t length) {
    if (text == nullptr) return 0;
    if (length != 0xFFFFFFFFu) return length;
    uint32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
  }

  // Writes text at `at` and ends the string right after it, so anything past at + length is
  // dropped. Assign passes 0 and Append passes the current length. Example: at length 4, appending
  // 2 units grows to 7 units and sets length 6.
  static Result Insert(QelMutableStringRefBase2& r, uint32_t& capacity, uint32_t at,
                       const Char* text, uint32_t length) {
    length = Measure(text, length);
    // Empty text still clears the string when assigning at 0, and leaves it untouched when
    // appending.
    if (length == 0) return at == 0 ? Resize(r, capacity, 0) : QEL_OK;
    if (length >= 0x7FFFFFFFu - at) return QEL_E_OUT_OF_MEMORY;
    // A source inside the buffer is found again by offset after the block may have moved.
    const Char* base = Data(r);
    // The range includes the terminator slot.
    bool inside = base != nullptr && text >= base && text < base + r.length + 1;
    size_t offset = inside ? static_cast<size_t>(text - base) : 0;
    Result g = Grow(r, capacity, at + length + 1);
    if (g < 0) return g;
    Char* d = Data(r);
    // memmove is used because the source may overlap the destination within the same block.
    std::memmove(d + at, inside ? d + offset : text, length * sizeof(Char));
    d[at + length] = 0;
    r.length = at + length;
    return QEL_OK;
  }
};

// GetValue returns these when no block exists, so a caller gets a zero-terminated empty string.
const QelChar16 kEmpty16[1] = {0};
const char kEmpty8[1] = {0};

}  // namespace

// Forwards to the record's own table along with the record's context; a null record or table is
// rejected.
Result QelMutableStringRefResize(QelMutableStringRefBase2* record, uint32_t length) {
  if (record == nullptr || record->table == nullptr) return QEL_E_INVALID_ARGUMENT;
  return record->table->Resize(reinterpret_cast<QelStringPair*>(&record->characters), length,
                               record->context);
}

Result QelMutableStringRefReserve(QelMutableStringRefBase2* record, uint32_t capacity) {
  if (record == nullptr || record->table == nullptr) return QEL_E_INVALID_ARGUMENT;
  if (record->table->Reserve == nullptr) return QEL_OK;  // only a hint
  return record->table->Reserve(reinterpret_cast<QelStringPair*>(&record->characters), capacity,
                                record->context);
}

// Asks the record's table for a working-size hint. Tables of version 1 or lower, or tables without
// Hint, return false and leave length and exact unwritten. Otherwise exact is true when the hook
// sets a nonzero flag.
bool QelMutableStringRefHint(const QelMutableStringRefBase2* record, uint32_t* length,
                             bool* exact) {
  if (record == nullptr || record->table == nullptr || record->table->version <= 1 ||
      record->table->Hint == nullptr) {
    return false;
  }
  uint8_t flag = 0;
  *length = record->table->Hint(&flag, record->context);
  *exact = flag != 0;
  return true;
}

// The member functions of both classes, from one definition.
#define QEL_SYSX_HEAP_BUFFER_IMPL(Name, Char, kEmpty)                                          \
  namespace {                                                                                  \
  struct Name##Hooks {                                                                         \
    static Result Resize(QelStringPair*, uint32_t length, void* context) {                     \
      return static_cast<Name*>(context)->Resize(length);                                      \
    }                                                                                          \
    static Result Reserve(QelStringPair*, uint32_t count, void* context) {                     \
      return static_cast<Name*>(context)->ReserveElements(count);                              \
    }                                                                                          \
    static uint32_t Hint(uint8_t* exact, void* context);                                       \
  };                                                                                           \
  }                                                                                            \
  Name::Name()                                                                                 \
      : table_{2, &Name##Hooks::Resize, &Name##Hooks::Reserve, nullptr, &Name##Hooks::Hint},    \
        record_{&table_, this, nullptr, 0},                                                    \
        capacity_(0),                                                                          \
        workingHint_(0) {}                                                                     \
  Name::~Name() {                                                                              \
    if (record_.characters != nullptr) RtlFreeHeap(RtlProcessHeap(), 0, record_.characters);   \
  }                                                                                            \
  Result Name::Assign(const Char* text, uint32_t length) {                                     \
    return Ops<Char>::Insert(record_, capacity_, 0, text, length);                             \
  }                                                                                            \
  Result Name::Append(const Char* text, uint32_t length) {                                     \
    return Ops<Char>::Insert(record_, capacity_, record_.length, text, length);                \
  }                                                                                            \
  Char& Name::operator[](uint32_t index) { return static_cast<Char*>(record_.characters)[index]; } \
  const Char& Name::operator[](uint32_t index) const {                                         \
    return static_cast<const Char*>(record_.characters)[index];                                \
  }                                                                                            \
  Char* Name::GetBuffer() { return static_cast<Char*>(record_.characters); }                   \
  const Char* Name::GetValue() const {                                                         \
    return record_.characters != nullptr ? static_cast<const Char*>(record_.characters) : kEmpty; \
  }                                                                                            \
  uint32_t Name::GetSize() const { return record_.length; }                                    \
  Result Name::Resize(uint32_t length) { return Ops<Char>::Resize(record_, capacity_, length); } \
  Result Name::ReserveElements(uint32_t count) {                                               \
    if (count >= 0x7FFFFFFFu) return QEL_E_OUT_OF_MEMORY;                                      \
    bool fresh = record_.characters == nullptr;                                                \
    Result r = Ops<Char>::Grow(record_, capacity_, count + 1);                                 \
    if (r >= 0 && fresh) static_cast<Char*>(record_.characters)[0] = 0;                        \
    return r;                                                                                  \
  }                                                                                            \
  bool Name::IsEmpty() const { return record_.length == 0; }                                   \
  void Name::Swap(Name& other) {                                                               \
    void* c = record_.characters;                                                              \
    uint32_t l = record_.length, cap = capacity_;                                              \
    record_.characters = other.record_.characters;                                             \
    record_.length = other.record_.length;                                                     \
    capacity_ = other.capacity_;                                                               \
    other.record_.characters = c;                                                              \
    other.record_.length = l;                                                                  \
    other.capacity_ = cap;                                                                     \
  }                                                                                            \
  QelMutableStringRefBase2* Name::GetInternal() { return &record_; }                           \
  void Name::SetWorkingSizeHint(uint32_t length) { workingHint_ = length; }                    \
  uint32_t Name::GetWorkingSizeHint() const { return workingHint_; }                           \
  uint32_t Name##Hooks::Hint(uint8_t* exact, void* context) {                                  \
    uint32_t hint = static_cast<Name*>(context)->GetWorkingSizeHint();                                 \
    *exact = hint == 0 ? 1 : 0;                                                                \
    return hint;                                                                               \
  }

// Builds the UTF-16 and narrow buffers. Each record points at its own object's table, with the
// object as context, so the hooks cast the context back to the buffer. Swap exchanges only block,
// length and capacity, keeping each record tied to its owner and leaving the hint in place.
// ReserveElements writes a zero into a fresh block so GetValue reads an empty string. The Hint
// hook reports exact when the working hint is zero.
QEL_SYSX_HEAP_BUFFER_IMPL(QelUtf16CharHeapBuffer, QelChar16, kEmpty16)
QEL_SYSX_HEAP_BUFFER_IMPL(QelMbCharHeapBuffer, char, kEmpty8)
