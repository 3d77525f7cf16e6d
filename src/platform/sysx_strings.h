// The support library's heap strings and the helpers for output-string records.
//
// QelUtf16CharHeapBuffer and QelMbCharHeapBuffer are growable zero-terminated strings on the
// process heap (UTF-16 and 8-bit). Each carries an output-string record (GetInternal) whose
// Resize and Reserve work on the buffer itself, so any operation that writes into a
// QelMutableStringRefBase2 can fill a heap buffer directly. Growing calls return a result
// (0xE0010001 when memory runs out, the content then unchanged); growth is by half.
#pragma once

#include <qel/qel.h>
#include <stdint.h>

#include "platform/sysx.h"

// Output-record helpers: Resize and Reserve through the record's table, and its size hint
// (only tables above version 1 have one): true with the hinted length and exact flag when the
// record offers a hint.
extern "C" QEL_SYSX_API Result QelMutableStringRefResize(QelMutableStringRefBase2* record,
                                                         uint32_t length);
extern "C" QEL_SYSX_API Result QelMutableStringRefReserve(QelMutableStringRefBase2* record,
                                                          uint32_t capacity);
extern "C" QEL_SYSX_API bool QelMutableStringRefHint(const QelMutableStringRefBase2* record,
                                                     uint32_t* length, bool* exact);

// The shape both heap buffers share; `Char` is QelChar16 or char.
#define QEL_SYSX_HEAP_BUFFER_CLASS(Name, Char)                                                  \
  class QEL_SYSX_API Name {                                                                     \
   public:                                                                                      \
    Name();                                                                                     \
    ~Name();                                                                                    \
    Name(const Name&) = delete;                                                                 \
    Name& operator=(const Name&) = delete;                                                      \
                                                                                                \
    /* Replaces the content; a length of 0xFFFFFFFF means zero-terminated, a null text or a   \
     * length of 0 empties it. The text may lie inside this buffer. */                         \
    Result Assign(const Char* text, uint32_t length);                                           \
    /* Appends; same length rules. */                                                           \
    Result Append(const Char* text, uint32_t length);                                           \
    /* Unit `index`; index == GetSize() is the terminator. The buffer must not be empty of     \
     * storage (check IsEmpty or GetBuffer first). */                                           \
    Char& operator[](uint32_t index);                                                           \
    const Char& operator[](uint32_t index) const;                                               \
    /* The writable text; null while nothing was ever stored or reserved. */                   \
    Char* GetBuffer();                                                                          \
    /* The zero-terminated text (a static empty text when nothing is stored). */               \
    const Char* GetValue() const;                                                               \
    /* Length in characters, terminator not counted. */                                         \
    uint32_t GetSize() const;                                                                   \
    /* Makes the length `length`, keeping the content; new units are zero; terminated. */      \
    Result Resize(uint32_t length);                                                             \
    /* Room for `count` characters plus the terminator without growing again. */               \
    Result ReserveElements(uint32_t count);                                                     \
    bool IsEmpty() const;                                                                       \
    /* Exchanges contents (each keeps its own record, pointing at the new content). */         \
    void Swap(Name& other);                                                                     \
    /* The output-string record writing into this buffer (version 2: Hint answers the working \
     * size set by SetWorkingSizeHint, else asks for exact sizing). */                          \
    QelMutableStringRefBase2* GetInternal();                                                    \
    /* A working size a filling operation may use in one pass (0: none, size exactly). Set it \
     * only to a length known to be enough. */                                                 \
    void SetWorkingSizeHint(uint32_t length);                                                   \
    uint32_t GetWorkingSizeHint() const;                                                        \
                                                                                                \
   private:                                                                                     \
    QelMutableStringTable table_;                                                               \
    QelMutableStringRefBase2 record_;                                                           \
    uint32_t capacity_; /* units including the terminator */                                    \
    uint32_t workingHint_;                                                                      \
  };

QEL_SYSX_HEAP_BUFFER_CLASS(QelUtf16CharHeapBuffer, QelChar16)
QEL_SYSX_HEAP_BUFFER_CLASS(QelMbCharHeapBuffer, char)

#undef QEL_SYSX_HEAP_BUFFER_CLASS
