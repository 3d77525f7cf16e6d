// The driver of the formatting engine and its conversions. One template serves narrow and
// wide output and both sinks; the four entry points are its instances.
#include "format/format_engine.h"

#include "format/argument_words.h"
#include "format/float_text.h"
#include "format/format_directive.h"
#include "format/format_sink.h"
#include "format/integer_text.h"
#include "format/string_field.h"

namespace qel {

namespace {

template <class Char, class Sink>
class Engine {
 public:
  // The engine keeps one argument cursor for the whole format, so each conversion must take its
  // words in the order the caller pushed them; a conversion that falls back to echoing its text
  // takes no argument word.
  Engine(Sink& sink, uint32_t charset, const void* arguments)
      : sink_(sink), charset_(charset), args_(arguments) {}

  // Alternates between a literal run and one directive until the terminator, returning the first
  // failing code; anything already written stays in the sink.
  [[nodiscard]] Result Run(const Char* p) {
    for (;;) {
      const Char* run = p;
      while (*p != 0 && *p != '%') ++p;
      // The run may be empty, for example between two adjacent directives; both sinks return
      // QEL_OK at once for a count of zero.
      QEL_TRY(sink_.Write(run, static_cast<uint32_t>(p - run)));
      if (*p == 0) return QEL_OK;
      const Char* start = p;
      FormatDirective d;
      const Char* next = ParseDirective(start + 1, &d);
      if (next == nullptr) {
        // Unparsable: a lone percent sign, and scanning goes on after it.
        static constexpr Char kPercent = '%';
        QEL_TRY(sink_.Write(&kPercent, 1));
        // Scanning resumes just past the percent sign, so whatever follows it is read again as
        // literal text: "abc%" ends as "abc%", because the next pass writes an empty run and stops
        // at the terminator.
        p = start + 1;
        continue;
      }
      // Star words are taken before the value itself, so "%*.*d" reads the width, then the
      // precision, then the integer.
      TakeStarArguments(d);
      QEL_TRY(Convert(d, start, next));
      p = next;
    }
  }

 private:
  // Negative `*` values follow the C printf family: a negative width is the `-` flag with
  // its magnitude, a negative precision counts as no precision.
  void TakeStarArguments(FormatDirective& d) {
    if (d.widthFromArg) {
      const int32_t w = static_cast<int32_t>(args_.Next32());
      if (w < 0) {
        d.left = 1;
        // Negating in unsigned arithmetic cannot overflow: -5 becomes width 5, and INT32_MIN
        // becomes 0x80000000.
        d.width = 0u - static_cast<uint32_t>(w);
      } else {
        d.width = static_cast<uint32_t>(w);
      }
    }
    if (d.precisionFromArg) {
      const int32_t precision = static_cast<int32_t>(args_.Next32());
      d.hasPrecision = precision >= 0;
      d.precision = precision >= 0 ? static_cast<uint32_t>(precision) : 0;
    }
  }

  // Every case that returns consumes exactly the words its argument needs; a break falls through
  // to the literal echo below without touching the argument cursor.
  [[nodiscard]] Result Convert(FormatDirective& d, const Char* start, const Char* next) {
    constexpr bool kWide = sizeof(Char) == 2;
    switch (d.conversion) {
      case '%': {
        static constexpr Char kPercent = '%';
        return sink_.Write(&kPercent, 1);
      }
      case 'c': {
        const uint32_t word = args_.Next32();
        // Only the low unit of the word is kept: 0x1234 prints as 0x34 in narrow output and as
        // 0x1234 in wide output.
        const Char c = static_cast<Char>(kWide ? (word & 0xFFFF) : (word & 0xFF));
        return sink_.Write(&c, 1);
      }
      case 'd':
      case 'i':
        return Integer(d, true, 10);
      case 'u':
        return Integer(d, false, 10);
      case 'o':
        return Integer(d, false, 8);
      case 'x':
        return Integer(d, false, 16);
      case 'X':
        d.upper = 1;
        return Integer(d, false, 16);
      case 'e':
      case 'f':
      case 'g':
        return Float(d);
      case 'E':
      case 'G':
        d.upper = 1;
        return Float(d);
      case 'p':
        return Pointer(d);
      case 's':
        if (d.size == kSizeNone) return NativeString(d, args_.template NextPointer<Char>(), kZeroTerminated, true);
        if (d.size == kSizeShort) return NarrowString(d);
        if (d.size == kSizeLong) return WideString(d);
        break;
      case 'S':
        if (d.size == kSizeShort) return NarrowString(d);
        // In wide output a plain `S` or `lS` reaches the echo below, because only narrow output
        // treats them as UTF-16 arguments.
        if (!kWide && (d.size == kSizeNone || d.size == kSizeLong)) return WideString(d);
        break;
      case 'r':
        if (d.size == kSizeNone) {
          const Char* text = args_.template NextPointer<Char>();
          // The pointer word comes first, then the length word.
          return NativeString(d, text, args_.Next32(), false);
        }
        break;
      case 'Z':
        if (d.size == kSizeWide) return CountedWide(d);
        if (d.size == kSizeNone) return CountedNarrow(d);
        break;
      default:
        break;
    }
    // Unknown conversion, or a modifier the conversion does not take: the directive's text.
    return sink_.Write(start, static_cast<uint32_t>(next - start));
  }

  // The value is cut to its declared width before its sign is read: %hhd with 0x1FF masks to 0xFF,
  // the top bit is set, and the magnitude is 256 - 255 = 1, so the field shows "-1". %hu with
  // 0x12345 shows 0x2345 in decimal.
  [[nodiscard]] Result Integer(FormatDirective& d, bool isSigned, uint32_t base) {
    // With the `w` modifier an integer directive writes nothing and takes no argument.
    if (d.size == kSizeWide) return QEL_OK;
    // Unsigned conversions never get a sign character, so plus and space are dropped here.
    if (!isSigned) d.plus = d.space = 0;
    // A precision cancels the zero flag, as in the C printf family.
    if (d.hasPrecision) d.zero = 0;
    uint64_t raw;
    uint32_t bits = 32;
    if (d.size == kSizeI64 || d.size == kSizeLongLong) {
      raw = args_.Next64();
      bits = 64;
    } else {
      raw = args_.Next32();
      if (d.size == kSizeChar) bits = 8;
      else if (d.size == kSizeShort) bits = 16;
    }
    bool negative = false;
    uint64_t magnitude;
    if (bits == 64) {
      magnitude = raw;
    } else {
      magnitude = raw & ((uint64_t{1} << bits) - 1);
    }
    if (isSigned && (magnitude >> (bits - 1)) != 0) {
      negative = true;
      // For 64 bits the unsigned negation wraps: INT64_MIN keeps the bits 0x8000000000000000,
      // which is its correct magnitude.
      magnitude = bits == 64 ? 0 - magnitude : (uint64_t{1} << bits) - magnitude;
    }
    IntegerScratch<Char> scratch;
    return sink_.WriteField(IntegerField(d, magnitude, negative, base, scratch));
  }

  [[nodiscard]] Result Pointer(FormatDirective& d) {
    // The zero flag is forced on even with a precision; plus and space are kept.
    d.zero = 1;
    d.upper = 0;
    IntegerScratch<Char> scratch;
    // A pointer is one 32-bit word, written as unsigned hexadecimal.
    return sink_.WriteField(IntegerField(d, args_.Next32(), false, 16, scratch));
  }

  [[nodiscard]] Result Float(FormatDirective& d) {
    d.floating = 1;
    // A double takes two argument words.
    const double value = args_.NextDouble();
    // The text is built on the stack at a fixed size; FloatField applies the width itself, so a
    // large width never enlarges this buffer.
    Char storage[kFloatTextRoom];
    Field<Char> f;
    QEL_TRY(FloatField(d, value, storage, &f));
    // WriteCharacters differs per sink: a record takes the field in one Resize, while a writer
    // gets it one character per Write.
    return sink_.WriteCharacters(f);
  }

  // Text of the output width: `s` (null is an empty string) and `r` (pointer and length; a
  // null pointer with a length other than 0 or -1 is refused without reading anything).
  [[nodiscard]] Result NativeString(const FormatDirective& d, const Char* text, uint32_t given,
                                    bool isS) {
    if (text == nullptr) {
      if (!isS && given != 0 && given != kZeroTerminated) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
      return WriteText(sink_, d, text, 0);
    }
    return WriteText(sink_, d, text, SourceLength(d, text, given));
  }

  template <class T>
  static bool WasCut(const FormatDirective& d, const T* s, uint32_t given, uint32_t taken) {
    // True only when the precision stopped the copy before the source ended: "hello" under %.3
    // gives taken 3 and s[3] is 'l', so it is cut; "abc" under %.3 stops at a zero and is not cut.
    if (!d.hasPrecision || taken != d.precision) return false;
    return given != kZeroTerminated ? given > taken : s[taken] != 0;
  }

  // An 8-bit string argument (`hs`, `hS`).
  [[nodiscard]] Result NarrowString(const FormatDirective& d) {
    const char* text = args_.template NextPointer<char>();
    // A null narrow string goes to WriteNull, unlike a null `s`, which NativeString writes as no
    // characters.
    if (text == nullptr) return WriteNull<Char>(sink_, d);
    return Bytes(d, reinterpret_cast<const uint8_t*>(text), kZeroTerminated);
  }

  // Narrow output copies the bytes unchanged whatever the charset; wide output decodes them
  // through charset_.
  [[nodiscard]] Result Bytes(const FormatDirective& d, const uint8_t* text, uint32_t given) {
    const uint32_t n = SourceLength(d, text, given);
    if constexpr (sizeof(Char) == 2) {
      return WriteDecoded(sink_, d, text, n, charset_, WasCut(d, text, given, n));
    } else {
      return WriteText(sink_, d, reinterpret_cast<const char*>(text), n);
    }
  }

  // A UTF-16 string argument (`ls`, `S`, `lS`).
  [[nodiscard]] Result WideString(const FormatDirective& d) {
    const char16_t* text = args_.template NextPointer<char16_t>();
    if (text == nullptr) return WriteNull<Char>(sink_, d);
    return Units(d, text, kZeroTerminated);
  }

  // Wide output copies the UTF-16 units as they are; narrow output encodes them into charset_.
  [[nodiscard]] Result Units(const FormatDirective& d, const char16_t* text, uint32_t given) {
    const uint32_t n = SourceLength(d, text, given);
    if constexpr (sizeof(Char) == 2) {
      return WriteText(sink_, d, text, n);
    } else {
      return WriteEncoded(sink_, d, text, n, charset_, WasCut(d, text, given, n));
    }
  }

  // `%wZ`: a counted UTF-16 string, length in bytes.
  [[nodiscard]] Result CountedWide(const FormatDirective& d) {
    const auto* counted = args_.template NextPointer<QelCountedString16>();
    if (counted == nullptr || counted->buffer == nullptr) return WriteNull<Char>(sink_, d);
    // The byte length is halved, so an odd count drops the last byte: 7 bytes give 3 units.
    return Units(d, reinterpret_cast<const char16_t*>(counted->buffer), counted->length / 2u);
  }

  // `%Z`: a counted 8-bit string in the ANSI code page.
  [[nodiscard]] Result CountedNarrow(const FormatDirective& d) {
    const auto* counted = args_.template NextPointer<QelCountedString8>();
    if (counted == nullptr || counted->buffer == nullptr) return WriteNull<Char>(sink_, d);
    const auto* bytes = reinterpret_cast<const uint8_t*>(counted->buffer);
    if constexpr (sizeof(Char) == 1) {
      // Narrow output with charset 0 falls through to Bytes and copies the bytes unchanged; any
      // other charset is recoded from the counted string.
      if (charset_ != 0) {
        return WriteRecoded(sink_, d, bytes, SourceLength(d, bytes, counted->length), charset_);
      }
    }
    return Bytes(d, bytes, counted->length);
  }

  Sink& sink_;
  uint32_t charset_;
  ArgumentWords args_;
};

// True when `format` starts inside the record's current text: the first Resize could move it.
template <class Char>
bool InsideRecord(const Char* format, const QelMutableStringRefBase2* record) {
  // Compares the pointer with the record's characters as they are now; an empty record whose
  // characters are null never matches.
  const auto* begin = static_cast<const Char*>(record->characters);
  return begin != nullptr && format >= begin && format < begin + record->length;
}
template <class Char>
bool InsideRecord(const Char*, const TextWriter*) {
  // A writer holds no buffer that the engine resizes, so its format is never copied aside.
  return false;
}

template <class Char, class Sink, class Target>
Result Format(Target* target, uint32_t charset, const Char* format, const void* arguments) {
  if (target == nullptr || format == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  Sink sink(target);
  Engine<Char, Sink> engine(sink, charset, arguments);
  // Only a format that overlaps the record needs the copy; all other formats are scanned in place.
  if (!InsideRecord(format, target)) return engine.Run(format);
  // A format taken from the output itself is copied aside, terminator included.
  ScratchText<Char> copy;
  OutputString<Char> aside(copy.Record());
  uint32_t length = 0;
  while (format[length] != 0) ++length;
  // The length plus one copies the terminator too, so Run stops on the copy.
  QEL_TRY(aside.Append(format, length + 1));
  // The copy lives until this function returns, which covers the whole of Run.
  return engine.Run(copy.Data());
}

}  // namespace

Result FormatToBuffer(uint32_t charset, QelMutableStringRefBase2* out, const char* format,
                      const void* arguments) {
  // A record without a table is refused here, before any sink is built; a null record passes on to
  // Format, which refuses it with the same code.
  if (out != nullptr && out->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return Format<char, BufferSink<char>>(out, charset, format, arguments);
}

Result FormatToBufferW(uint32_t charset, QelMutableStringRefBase2* out, const char16_t* format,
                       const void* arguments) {
  if (out != nullptr && out->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return Format<char16_t, BufferSink<char16_t>>(out, charset, format, arguments);
}

Result FormatToWriter(uint32_t charset, TextWriter* writer, const char* format,
                      const void* arguments) {
  if (writer != nullptr && writer->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return Format<char, WriterSink<char>>(writer, charset, format, arguments);
}

Result FormatToWriterW(uint32_t charset, TextWriter* writer, const char16_t* format,
                       const void* arguments) {
  if (writer != nullptr && writer->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return Format<char16_t, WriterSink<char16_t>>(writer, charset, format, arguments);
}

}  // namespace qel
