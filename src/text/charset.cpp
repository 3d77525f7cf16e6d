// The conversion operations: choose the code-page path or the library's converters, size the
// output (exactly, or by the record's hint), convert straight into it, and shrink it to what
// was produced.
#include "text/charset.h"

#include <cstring>

#include "text/heap_block.h"
#include "text/code_page_path.h"
#include "text/codec_table.h"
#include "text/encoding.h"

namespace qel {

namespace {

// When the source lies in the output's own buffer, resizing the output could move or overwrite
// it: such a source is copied aside first and `*source` points at the copy.
template <class Char, class Src>
Result SetAsideIfOverlapping(const OutputString<Char>& out, const Src** source, uint32_t units,
                             HeapBlock& aside) {
  const auto* begin = static_cast<const uint8_t*>(out.Record()->characters);
  if (begin == nullptr) return QEL_OK;
  const uint8_t* end = begin + static_cast<size_t>(out.Length()) * sizeof(Char);
  const auto* p = reinterpret_cast<const uint8_t*>(*source);
  size_t bytes = static_cast<size_t>(units) * sizeof(Src);
  if (p >= end || p + bytes <= begin) return QEL_OK;
  QEL_TRY(aside.Allocate(bytes));
  std::memcpy(aside.As<void>(), p, bytes);
  *source = aside.As<const Src>();
  return QEL_OK;
}

// Sizes `out` to base + working, converts into it at `base`, and settles it at base +
// produced. The working size is the record's hint when `useHint` and the hint is not exact
// (then the output is always resized to what was produced), else what `measure` says. On a
// failure after resizing, `out` goes back to `base` units (empty for the slots).
template <class Char, class Measure, class Convert>
Result Fill(OutputString<Char>& out, uint32_t base, bool useHint, Measure&& measure,
            Convert&& convert) {
  uint32_t working = 0;
  bool hintExact = true;
  bool hinted = useHint && out.Hint(&working, &hintExact) && !hintExact;
  if (!hinted) QEL_TRY(measure(&working));
  if (working > UINT32_MAX - base) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  QEL_TRY(out.Resize(base + working));
  uint32_t produced = 0;
  // A record may give its buffer back when sized to 0 (a working size of 0 from the hint).
  // The converters take a null output as "count only", so they get a placeholder with no room
  // instead and report that nothing fits.
  Char none[1];
  Char* to = none;
  if (out.Data() != nullptr) {
    to = out.Data() + base;
  } else if (base + working != 0) {
    // Resize claimed room but gave no buffer: nothing can be written.
    (void)out.Resize(base);
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  }
  Result r = convert(to, working, &produced);
  if (r < 0) {
    (void)out.Resize(base);
    return r;
  }
  if (!hinted && produced == working) return QEL_OK;
  return out.Resize(base + produced);
}

uint32_t ByteCapacity(uint32_t units) { return units > UINT32_MAX / 2 ? UINT32_MAX - 1 : units * 2; }

Result MeasureToUtf16(const uint8_t* bytes, uint32_t length, uint32_t encoding, uint32_t* count) {
  if (IsCodePageEncoding(encoding)) return CodePageToUtf16Length(encoding, bytes, length, count);
  uint32_t size = 0;
  QEL_TRY(FindConverter(encoding, kEncodingUtf16Le)(bytes, length, nullptr, 0, &size));
  *count = size / 2;
  return QEL_OK;
}

Result WriteToUtf16(const uint8_t* bytes, uint32_t length, uint32_t encoding, char16_t* out,
                    uint32_t capacity, uint32_t* produced) {
  if (IsCodePageEncoding(encoding)) {
    return CodePageToUtf16(encoding, bytes, length, out, capacity, produced);
  }
  uint32_t size = 0;
  QEL_TRY(FindConverter(encoding, kEncodingUtf16Le)(bytes, length, reinterpret_cast<uint8_t*>(out),
                                                     ByteCapacity(capacity), &size));
  *produced = size / 2;
  return QEL_OK;
}

Result MeasureFromUtf16(const char16_t* text, uint32_t length, uint32_t encoding,
                        uint32_t* count) {
  if (IsCodePageEncoding(encoding)) return Utf16ToCodePageLength(encoding, text, length, count);
  return FindConverter(kEncodingUtf16Le, encoding)(reinterpret_cast<const uint8_t*>(text),
                                                   length * 2, nullptr, 0, count);
}

Result WriteFromUtf16(const char16_t* text, uint32_t length, uint32_t encoding, uint8_t* out,
                      uint32_t capacity, uint32_t* produced) {
  if (IsCodePageEncoding(encoding)) {
    return Utf16ToCodePage(encoding, text, length, out, capacity, produced);
  }
  return FindConverter(kEncodingUtf16Le, encoding)(reinterpret_cast<const uint8_t*>(text),
                                                   length * 2, out, capacity, produced);
}

// UTF-16 lengths whose byte count does not fit in 32 bits cannot describe real memory.
constexpr uint32_t kMaxUtf16Length = UINT32_MAX / 2;

Result FillUtf16(OutputText16& out, uint32_t base, bool useHint, const uint8_t* bytes,
                 uint32_t length, uint32_t encoding) {
  HeapBlock aside;
  QEL_TRY(SetAsideIfOverlapping(out, &bytes, length, aside));
  return Fill(
      out, base, useHint,
      [&](uint32_t* count) { return MeasureToUtf16(bytes, length, encoding, count); },
      [&](char16_t* to, uint32_t capacity, uint32_t* produced) {
        return WriteToUtf16(bytes, length, encoding, to, capacity, produced);
      });
}

Result FillFromUtf16(OutputText8& out, uint32_t base, bool useHint, const char16_t* text,
                     uint32_t length, uint32_t encoding) {
  HeapBlock aside;
  QEL_TRY(SetAsideIfOverlapping(out, &text, length, aside));
  return Fill(
      out, base, useHint,
      [&](uint32_t* count) { return MeasureFromUtf16(text, length, encoding, count); },
      [&](char* to, uint32_t capacity, uint32_t* produced) {
        return WriteFromUtf16(text, length, encoding, reinterpret_cast<uint8_t*>(to), capacity,
                              produced);
      });
}

// The source converted to UTF-16 in a heap block (for recodings that involve a code page).
Result ToTemporaryUtf16(const uint8_t* bytes, uint32_t length, uint32_t encoding,
                        HeapBlock& block, uint32_t* units) {
  uint32_t count = 0;
  QEL_TRY(MeasureToUtf16(bytes, length, encoding, &count));
  if (count >= kMaxUtf16Length) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  QEL_TRY(block.Allocate((static_cast<size_t>(count) + 1) * 2));
  return WriteToUtf16(bytes, length, encoding, block.As<char16_t>(), count, units);
}

}  // namespace

Result AppendAsUtf16(OutputText16& out, const uint8_t* bytes, uint32_t length,
                     uint32_t encoding) {
  if (out.Record() == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (length == 0) return QEL_OK;
  if (!IsSupportedEncoding(encoding)) return QEL_FAIL(QEL_E_NOT_IMPLEMENTED);
  if (bytes == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return FillUtf16(out, out.Length(), false, bytes, length, encoding);
}

Result AppendFromUtf16(OutputText8& out, const char16_t* text, uint32_t length,
                       uint32_t encoding) {
  if (out.Record() == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (length == 0) return QEL_OK;
  if (!IsSupportedEncoding(encoding)) return QEL_FAIL(QEL_E_NOT_IMPLEMENTED);
  if (text == nullptr || length > kMaxUtf16Length) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return FillFromUtf16(out, out.Length(), false, text, length, encoding);
}

Result GetUtf16Length(uint32_t* count, const uint8_t* bytes, uint32_t length, uint32_t encoding) {
  if (count == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (length == 0) {
    *count = 0;
    return QEL_OK;
  }
  if (!IsSupportedEncoding(encoding)) return QEL_FAIL(QEL_E_NOT_IMPLEMENTED);
  if (bytes == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return MeasureToUtf16(bytes, length, encoding, count);
}

Result ToUtf16(OutputText16& out, const uint8_t* bytes, uint32_t length, uint32_t encoding) {
  if (out.Record() == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (length == 0) return out.Resize(0);
  if (!IsSupportedEncoding(encoding)) return QEL_FAIL(QEL_E_NOT_IMPLEMENTED);
  if (bytes == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return FillUtf16(out, 0, true, bytes, length, encoding);
}

Result GetEncodedLength(uint32_t* count, const char16_t* text, uint32_t length,
                        uint32_t encoding) {
  if (count == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (length == 0) {
    *count = 0;
    return QEL_OK;
  }
  if (!IsSupportedEncoding(encoding)) return QEL_FAIL(QEL_E_NOT_IMPLEMENTED);
  if (text == nullptr || length > kMaxUtf16Length) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return MeasureFromUtf16(text, length, encoding, count);
}

Result FromUtf16(OutputText8& out, const char16_t* text, uint32_t length, uint32_t encoding) {
  if (out.Record() == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (length == 0) return out.Resize(0);
  if (!IsSupportedEncoding(encoding)) return QEL_FAIL(QEL_E_NOT_IMPLEMENTED);
  if (text == nullptr || length > kMaxUtf16Length) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return FillFromUtf16(out, 0, true, text, length, encoding);
}

Result GetRecodedLength(uint32_t* count, const uint8_t* bytes, uint32_t length, uint32_t target,
                        uint32_t source) {
  if (count == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (length == 0 || target == source) {
    *count = length;
    return QEL_OK;
  }
  if (!IsSupportedEncoding(target) || !IsSupportedEncoding(source)) {
    return QEL_FAIL(QEL_E_NOT_IMPLEMENTED);
  }
  if (IsSingleByteEncoding(target) && IsSingleByteEncoding(source)) {
    *count = length;
    return QEL_OK;
  }
  if (bytes == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  // Library pairs are measured by the same converter Recode runs, so the size always matches
  // what Recode produces (a UTF-16 detour could judge surrogates differently).
  if (Converter direct = FindConverter(source, target)) {
    return direct(bytes, length, nullptr, 0, count);
  }
  HeapBlock utf16;
  uint32_t units = 0;
  QEL_TRY(ToTemporaryUtf16(bytes, length, source, utf16, &units));
  return MeasureFromUtf16(utf16.As<const char16_t>(), units, target, count);
}

Result Recode(OutputText8& out, const uint8_t* bytes, uint32_t length, uint32_t target,
              uint32_t source) {
  if (out.Record() == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (length == 0) return out.Resize(0);
  if (bytes == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  HeapBlock aside;
  QEL_TRY(SetAsideIfOverlapping(out, &bytes, length, aside));
  if (target == source) return out.Assign(reinterpret_cast<const char*>(bytes), length);
  if (!IsSupportedEncoding(target) || !IsSupportedEncoding(source)) {
    return QEL_FAIL(QEL_E_NOT_IMPLEMENTED);
  }
  if (Converter direct = FindConverter(source, target)) {
    return Fill(
        out, 0, true, [&](uint32_t* count) { return direct(bytes, length, nullptr, 0, count); },
        [&](char* to, uint32_t capacity, uint32_t* produced) {
          return direct(bytes, length, reinterpret_cast<uint8_t*>(to), capacity, produced);
        });
  }
  HeapBlock utf16;
  uint32_t units = 0;
  QEL_TRY(ToTemporaryUtf16(bytes, length, source, utf16, &units));
  if (units == 0) return out.Resize(0);
  return FillFromUtf16(out, 0, true, utf16.As<const char16_t>(), units, target);
}

}  // namespace qel
