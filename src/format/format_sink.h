// Where formatted text goes: the caller's output-string record (one Resize per write, then the
// stores at the old end) or a TextWriter (one Write per piece). Both take literal runs and
// whole fields; a field is blanks, a head (sign, prefix), fill, a body and trailing blanks.
#pragma once

#include <qel/qel.h>

#include <cstring>

#include "format/scratch_text.h"
#include "module/result.h"
#include "util/output_string.h"

namespace qel {

template <class Char>
struct Field {
  uint32_t leadBlanks = 0;
  const Char* head = nullptr;
  uint32_t headLength = 0;
  Char fill = '0';
  uint32_t fillCount = 0;
  const Char* body = nullptr;
  uint32_t bodyLength = 0;
  uint32_t trailBlanks = 0;

  uint64_t Length() const {
    return uint64_t{leadBlanks} + headLength + fillCount + bodyLength + trailBlanks;
  }
};

namespace detail {
template <class Char>
Char* FillRun(Char* p, Char c, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) p[i] = c;
  return p + count;
}
template <class Char>
Char* CopyRun(Char* p, const Char* from, uint32_t count) {
  if (count != 0) std::memcpy(p, from, count * sizeof(Char));
  return p + count;
}
template <class Char>
void StoreField(Char* p, const Field<Char>& f) {
  p = FillRun(p, Char(' '), f.leadBlanks);
  p = CopyRun(p, f.head, f.headLength);
  p = FillRun(p, f.fill, f.fillCount);
  p = CopyRun(p, f.body, f.bodyLength);
  FillRun(p, Char(' '), f.trailBlanks);
}
}  // namespace detail

template <class Char>
class BufferSink {
 public:
  explicit BufferSink(QelMutableStringRefBase2* record) : out_(record) {}

  [[nodiscard]] Result Write(const Char* data, uint32_t count) {
    if (count == 0) return QEL_OK;
    if (out_.Aliases(data, count)) {
      Field<Char> f;
      f.body = data;
      f.bodyLength = count;
      return WriteField(f);
    }
    return out_.Append(data, count);
  }

  // One Resize for the whole field. A body inside the record's own buffer (a string argument
  // taken from the output) is copied aside first, because Resize may move the buffer.
  [[nodiscard]] Result WriteField(Field<Char> f) {
    uint64_t total = f.Length();
    uint32_t old = out_.Length();
    if (total == 0) return QEL_OK;
    // No 32-bit process holds a text whose size in bytes, with a terminator, passes 32 bits;
    // refusing it here keeps a host's byte arithmetic in Resize from wrapping to a tiny block.
    constexpr uint64_t kMaxLength = UINT32_MAX / sizeof(Char) - 1;
    if (old + total > kMaxLength) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    ScratchText<Char> copy;
    if (out_.Aliases(f.body, f.bodyLength)) {
      OutputString<Char> aside(copy.Record());
      QEL_TRY(aside.Append(f.body, f.bodyLength));
      f.body = copy.Data();
    }
    QEL_TRY(out_.Resize(old + static_cast<uint32_t>(total)));
    detail::StoreField(out_.Data() + old, f);
    return QEL_OK;
  }

  // Floating-point text: a record takes it like any field, in one Resize.
  [[nodiscard]] Result WriteCharacters(const Field<Char>& f) { return WriteField(f); }

 private:
  OutputString<Char> out_;
};

template <class Char>
class WriterSink {
 public:
  explicit WriterSink(TextWriter* writer) : writer_(writer) {}

  [[nodiscard]] Result Write(const Char* data, uint32_t count) {
    if (count == 0) return QEL_OK;
    Result r = writer_->table->Write(writer_, data, data + count);
    return r < 0 ? r : QEL_OK;
  }

  // A field that fits the local buffer is one Write; a longer one goes out as its parts, the
  // padding in bounded chunks so no width needs memory of its size.
  [[nodiscard]] Result WriteField(const Field<Char>& f) {
    uint64_t total = f.Length();
    if (total == 0) return QEL_OK;
    if (total <= kAssemble) {
      Char local[kAssemble];
      detail::StoreField(local, f);
      return Write(local, static_cast<uint32_t>(total));
    }
    QEL_TRY(Pad(Char(' '), f.leadBlanks));
    QEL_TRY(Write(f.head, f.headLength));
    QEL_TRY(Pad(f.fill, f.fillCount));
    QEL_TRY(Write(f.body, f.bodyLength));
    return Pad(Char(' '), f.trailBlanks);
  }

  // Floating-point text goes to a writer one character per Write, padding included, as hosts
  // of this engine have always received it. Only a padding run longer than the local buffer
  // (a hostile width) goes out in chunks, so no width costs billions of calls.
  [[nodiscard]] Result WriteCharacters(const Field<Char>& f) {
    QEL_TRY(PadEach(Char(' '), f.leadBlanks));
    QEL_TRY(EachOf(f.head, f.headLength));
    QEL_TRY(PadEach(f.fill, f.fillCount));
    QEL_TRY(EachOf(f.body, f.bodyLength));
    return PadEach(Char(' '), f.trailBlanks);
  }

 private:
  static constexpr uint32_t kAssemble = 256;

  [[nodiscard]] Result EachOf(const Char* text, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) QEL_TRY(Write(text + i, 1));
    return QEL_OK;
  }
  [[nodiscard]] Result PadEach(Char c, uint32_t count) {
    if (count > kAssemble) return Pad(c, count);
    for (uint32_t i = 0; i < count; ++i) QEL_TRY(Write(&c, 1));
    return QEL_OK;
  }

  [[nodiscard]] Result Pad(Char c, uint32_t count) {
    Char chunk[kAssemble];
    detail::FillRun(chunk, c, count < kAssemble ? count : kAssemble);
    while (count != 0) {
      uint32_t n = count < kAssemble ? count : kAssemble;
      QEL_TRY(Write(chunk, n));
      count -= n;
    }
    return QEL_OK;
  }

  TextWriter* writer_;
};

}  // namespace qel
