// The formatting engine: one table of directives run through all four outputs (narrow and wide,
// record and writer), then the behaviours that differ between them, the piece discipline of
// both sinks, their failures, and the decisions on hostile arguments.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <cmath>
#include <deque>
#include <limits>

#include "format/format_engine.h"
#include "platform/nt_test_hooks.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include "format_test_support.h"
#include "test_output_string.h"

namespace qel {
namespace {

using testing::RecordingWriter;
using testing::TestOutputString;
using testing::Widen;
using testing::Words;

// One argument of a table case. kText is a string of the output width; kNarrow and kWide have
// a fixed width; kCounted8/16 are NT counted strings of that text.
struct Arg {
  enum Kind { kWord, kLong, kDouble, kText, kNarrow, kWide, kCounted8, kCounted16, kNull } kind;
  uint64_t u = 0;
  double d = 0;
  std::string s;
};
Arg W(int64_t v) { return {Arg::kWord, static_cast<uint64_t>(v), 0, {}}; }
Arg L(uint64_t v) { return {Arg::kLong, v, 0, {}}; }
Arg D(double v) { return {Arg::kDouble, 0, v, {}}; }
Arg T(const char* s) { return {Arg::kText, 0, 0, s}; }
Arg N(const char* s) { return {Arg::kNarrow, 0, 0, s}; }
Arg U(const char* s) { return {Arg::kWide, 0, 0, s}; }
Arg Z8(const char* s) { return {Arg::kCounted8, 0, 0, s}; }
Arg Z16(const char* s) { return {Arg::kCounted16, 0, 0, s}; }
Arg Null() { return {Arg::kNull, 0, 0, {}}; }

struct Case {
  const char* format;
  std::vector<Arg> args;
  std::string expected;
};

// Turns table arguments into words, keeping the strings they point to alive.
class Materialized {
 public:
  Materialized(const std::vector<Arg>& args, bool wide) {
    for (const Arg& a : args) {
      switch (a.kind) {
        case Arg::kWord: words_.U(static_cast<uint32_t>(a.u)); break;
        case Arg::kLong: words_.L(a.u); break;
        case Arg::kDouble: words_.D(a.d); break;
        case Arg::kNull: words_.P(nullptr); break;
        case Arg::kText:
          if (wide) words_.P(Keep16(a.s).c_str());
          else words_.P(Keep8(a.s).c_str());
          break;
        case Arg::kNarrow: words_.P(Keep8(a.s).c_str()); break;
        case Arg::kWide: words_.P(Keep16(a.s).c_str()); break;
        case Arg::kCounted8: {
          const std::string& s = Keep8(a.s);
          counted8_.push_back({static_cast<uint16_t>(s.size()), static_cast<uint16_t>(s.size()), s.data()});
          words_.P(&counted8_.back());
          break;
        }
        case Arg::kCounted16: {
          const std::u16string& s = Keep16(a.s);
          const auto bytes = static_cast<uint16_t>(s.size() * 2);
          counted16_.push_back({bytes, bytes, reinterpret_cast<const QelChar16*>(s.data())});
          words_.P(&counted16_.back());
          break;
        }
      }
    }
  }
  const void* Data() const { return words_.Data(); }

 private:
  const std::string& Keep8(const std::string& s) { return narrow_.emplace_back(s); }
  const std::u16string& Keep16(const std::string& s) { return wide_.emplace_back(Widen(s)); }
  Words words_;
  std::deque<std::string> narrow_;
  std::deque<std::u16string> wide_;
  std::deque<QelCountedString8> counted8_;
  std::deque<QelCountedString16> counted16_;
};

const double kInf = std::numeric_limits<double>::infinity();

std::vector<Case> DirectiveTable() {
  std::string zeros31(31, '0');
  return {
      // Strings and their precision, justification and null pointers.
      {"%5.3s", {T("abcdef")}, "  abc"},
      {"%-5s|", {T("ab")}, "ab   |"},
      {"%05s", {T("ab")}, "   ab"},
      {"%s|%5s|", {Null(), Null()}, "|     |"},
      {"%.0s|", {T("abc")}, "|"},
      {"%hs|%.3hs|%-8hs|", {Null(), Null(), Null()}, "(null)|(nu|(null)  |"},
      {"%ls|%hS|%wZ|%Z", {Null(), Null(), Null(), Null()}, "(null)|(null)|(null)|(null)"},
      {"%hs %hS", {N("narrow"), N("again")}, "narrow again"},
      {"%ls|%.2ls|%4ls", {U("wide"), U("wide"), U("w")}, "wide|wi|   w"},
      {"%Z|%.3Z|%-6Z|", {Z8("hello"), Z8("hello"), Z8("ab")}, "hello|hel|ab    |"},
      {"%wZ|%.2wZ|%4wZ", {Z16("hi there"), Z16("hi"), Z16("x")}, "hi there|hi|   x"},
      {"%r|%.2r|%r|%r|", {T("abcdef"), W(3), T("abcdef"), W(3), T("abc"), W(-1), Null(), W(0)},
       "abc|ab|abc||"},
      {"%-4r|", {T("xyz"), W(2)}, "xy  |"},
      // Integers: flags, widths, precisions, sizes.
      {"%#x|%#x|%#X|%#o|%#o", {W(0), W(255), W(255), W(8), W(0)}, "0|0xff|0XFF|010|0"},
      {"%08.3d", {W(5)}, "     005"},
      {"%+u|%+d|% d|%+ d|% u", {W(5), W(5), W(5), W(5), W(5)}, "5|+5| 5|+5|5"},
      {"%hhx|%hhd|%hhu", {W(0xFFFFFFFF), W(0xFFFFFFFF), W(0x1FF)}, "ff|-1|255"},
      {"%hd|%hu|%hx", {W(0x18000), W(0x18000), W(0xFFFF1234)}, "-32768|32768|1234"},
      {"%.40d", {W(1)}, zeros31 + "1"},
      {"%d|%i|%u", {W(INT_MIN), W(-1), W(0xFFFFFFFF)}, "-2147483648|-1|4294967295"},
      {"%lld|%I64u|%I64x|%llo",
       {L(0x8000000000000000ull), L(UINT64_MAX), L(0x123456789ABCDEFull), L(01234567012345670ull)},
       "-9223372036854775808|18446744073709551615|123456789abcdef|1234567012345670"},
      {"%I32d|%Id|%zd|%ld|%lu", {W(-5), W(-6), W(-7), W(-8), W(9)}, "-5|-6|-7|-8|9"},
      {"%lld,%d", {L(static_cast<uint64_t>(-2)), W(9)}, "-2,9"},
      {"%wd%wx%wu%d", {W(7)}, "7"},
      {"%.0d|%5.0d|%#.0o|%.0x", {W(0), W(0), W(0), W(0)}, "|     |0|"},
      {"%-+5d|%+05d|% 05d|%05d", {W(3), W(3), W(-3), W(-3)}, "+3   |+0003|-0003|-0003"},
      {"%#010x|%#-10x|%#10x", {W(255), W(255), W(255)}, "0x000000ff|0xff      |      0xff"},
      {"%x|%X|%.3x|%o", {W(0xDEADBEEF), W(0xDEADBEEF), W(1), W(8)}, "deadbeef|DEADBEEF|001|10"},
      {"%-05d|", {W(42)}, "42   |"},
      {"%5.2ld", {W(42)}, "   42"},
      {"%#.5o|%#.3o", {W(8), W(8)}, "00010|010"},
      // Pointers: lower-case hexadecimal with the zero flag forced on.
      {"%p|%8p|%-8p|%+p|%.6p", {W(0x1234), W(0x1234), W(0x1234), W(0x1234), W(0x1234)},
       "1234|00001234|1234    |+1234|001234"},
      // Characters: width and flags ignored, any modifier.
      {"%c%5c%-3c%lc%hc", {W('a'), W('b'), W('c'), W('d'), W('e')}, "abcde"},
      // Floating point, through the runtime in the "C" locale, padded by the engine.
      {"%e|%E", {D(12345.678), D(12345.678)}, "1.234568e+04|1.234568E+04"},
      {"%g|%G|%g", {D(0.0001), D(1e-10), D(100000.0)}, "0.0001|1E-10|100000"},
      {"%08.3f|%-8.2f|%+.2e|%#.0f|% f", {D(-3.14159), D(2.5), D(1.5), D(3.0), D(1.0)},
       "-003.142|2.50    |+1.50e+00|3.| 1.000000"},
      {"%010.2f|%+010.1f|% 08.1f", {D(-1.5), D(2.25), D(7.0)}, "-000001.50|+0000002.2| 00007.0"},
      {"%.30f", {D(1.0)}, "1.00000000000000000000"},
      {"%.25e", {D(1.0)}, "1.00000000000000000000e+00"},
      {"%f,%d", {D(0.5), W(3)}, "0.500000,3"},
      {"%lf|%Lf|%I64f", {D(1.0), D(2.0)}, "1.000000|%Lf|2.000000"},
      {"%05f|%-6f|%6f|%+f|% f|%E", {D(kInf), D(-kInf), D(kInf), D(kInf), D(kInf), D(kInf)},
       "00inf|-inf  |   inf|+inf| inf|inf"},
      {"%f|%5.1f|%-05f|", {D(std::nan("")), D(-std::nan("")), D(-std::nan(""))}, "nan|  nan|nan  |"},
      {"%010f|%-010f|", {D(-kInf), D(-kInf)}, "-000000inf|-inf      |"},
      // Text that is not a directive.
      {"%%|%5%|%-#%", {}, "%|%|%"},
      {"%q%d", {W(7)}, "%q7"},
      {"%F|%a|%n|%hhn|%k", {}, "%F|%a|%n|%hhn|%k"},
      {"%ws|%lls|%I64s|%hZ|%lr|%llS|%hhs|%Is", {}, "%ws|%lls|%I64s|%hZ|%lr|%llS|%hhs|%Is"},
      {"abc%", {}, "abc%"},
      {"%-", {}, "%-"},
      {"%5.", {}, "%5."},
      {"%l", {}, "%l"},
      {"%I64", {}, "%I64"},
      {"%ll", {}, "%ll"},
      {"%\x01x|%\x1f", {}, "%\x01x|%\x1f"},
      {"%#-+ 08.3q", {}, "%#-+ 08.3q"},
      // Widths and precisions from the argument list, including negative ones.
      {"%*d|%-*d|%*d|", {W(5), W(42), W(5), W(42), W(-5), W(42)}, "   42|42   |42   |"},
      {"%.*d|%.*d|%.*s|%.*s", {W(3), W(7), W(-1), W(7), W(-1), T("abc"), W(2), T("abc")},
       "007|7|abc|ab"},
      {"%*.*f|%*q", {W(8), W(2), D(3.14159), W(99)}, "    3.14|%*q"},
      {"%0*d", {W(-4), W(7)}, "7   "},
      // Literal runs of every length around directives.
      {"", {}, ""},
      {"plain text", {}, "plain text"},
      {"a%db%dc", {W(1), W(2)}, "a1b2c"},
  };
}

template <class Char>
std::basic_string<Char> AsChars(const std::string& s) {
  if constexpr (sizeof(Char) == 1) return s;
  else return Widen(s);
}

template <class Char>
Result RunBuffer(const std::basic_string<Char>& format, const void* words,
                 TestOutputString<Char>& out, uint32_t charset = 0) {
  if constexpr (sizeof(Char) == 1) return FormatToBuffer(charset, out.Record(), format.c_str(), words);
  else return FormatToBufferW(charset, out.Record(), format.c_str(), words);
}

template <class Char>
Result RunWriter(const std::basic_string<Char>& format, const void* words,
                 RecordingWriter<Char>& writer, uint32_t charset = 0) {
  if constexpr (sizeof(Char) == 1) return FormatToWriter(charset, writer.Writer(), format.c_str(), words);
  else return FormatToWriterW(charset, writer.Writer(), format.c_str(), words);
}

template <class Char>
void RunTableThroughAllSinks() {
  for (const Case& c : DirectiveTable()) {
    SCOPED_TRACE(std::string("format \"") + c.format + "\"");
    const bool wide = sizeof(Char) == 2;
    const std::basic_string<Char> format = AsChars<Char>(c.format);
    const std::basic_string<Char> expected = AsChars<Char>(c.expected);
    {
      Materialized args(c.args, wide);
      TestOutputString<Char> out;
      out.Set(AsChars<Char>(">"));  // output is appended to what is there
      EXPECT_EQ(RunBuffer(format, args.Data(), out), QEL_OK);
      EXPECT_EQ(out.Value(), AsChars<Char>(">") + expected);
    }
    {
      Materialized args(c.args, wide);
      RecordingWriter<Char> writer;
      EXPECT_EQ(RunWriter(format, args.Data(), writer), QEL_OK);
      EXPECT_EQ(writer.Text(), expected);
    }
  }
}

TEST(FormatTable, NarrowThroughRecordAndWriter) { RunTableThroughAllSinks<char>(); }
TEST(FormatTable, WideThroughRecordAndWriter) { RunTableThroughAllSinks<char16_t>(); }

TEST(FormatWidth, CharacterTakesLowBitsOfTheOutputWidth) {
  Words w;
  w.U(0x10141);
  TestOutputString<char> narrow;
  ASSERT_EQ(FormatToBuffer(0, narrow.Record(), "%c", w.Data()), QEL_OK);
  EXPECT_EQ(narrow.Value(), "A");
  TestOutputString<char16_t> wide;
  ASSERT_EQ(FormatToBufferW(0, wide.Record(), u"%c", w.Data()), QEL_OK);
  EXPECT_EQ(wide.Value(), u"\u0141");
}

TEST(FormatWidth, WideOutputDoesNotKnowCapitalSWithoutH) {
  const char16_t text[] = u"x";
  Words w;
  w.P(text).P(text).P("n");
  TestOutputString<char16_t> out;
  ASSERT_EQ(FormatToBufferW(0, out.Record(), u"%S|%lS|%hS", w.Data()), QEL_OK);
  // %S and %lS consume nothing, so %hS takes the first word.
  EXPECT_EQ(out.Value(), u"%S|%lS|x");
}

TEST(FormatCharset, UnicodeArgumentsAreEncodedForNarrowOutput) {
  const char16_t text[] = u"caf\u00e9 \U0001F600";
  Words w;
  w.P(text).P(text).P(text);
  TestOutputString<char> out;
  ASSERT_EQ(FormatToBuffer(4, out.Record(), "%ls|%S|%.5ls", w.Data()), QEL_OK);
  EXPECT_EQ(out.Value(), "caf\xC3\xA9 \xF0\x9F\x98\x80|caf\xC3\xA9 \xF0\x9F\x98\x80|caf\xC3\xA9 ");
  // Latin-1 output: one byte per code point, '?' for what it lacks.
  TestOutputString<char> latin;
  Words one;
  one.P(text);
  ASSERT_EQ(FormatToBuffer(1, latin.Record(), "%ls", one.Data()), QEL_OK);
  EXPECT_EQ(latin.Value(), "caf\xE9 ?");
}

TEST(FormatCharset, PrecisionNeverSplitsASurrogatePairOrUtf8Sequence) {
  const char16_t pair[] = u"a\U0001F600";
  Words w;
  w.P(pair);
  TestOutputString<char> narrow;
  ASSERT_EQ(FormatToBuffer(4, narrow.Record(), "%.2ls|", w.Data()), QEL_OK);
  EXPECT_EQ(narrow.Value(), "a|");

  const char utf8[] = "a\xC3\xA9z";
  Words v;
  v.P(utf8).P(utf8);
  TestOutputString<char16_t> wide;
  ASSERT_EQ(FormatToBufferW(4, wide.Record(), u"%.2hs|%.3hs", v.Data()), QEL_OK);
  EXPECT_EQ(wide.Value(), u"a|a\u00e9");
}

TEST(FormatCharset, NarrowArgumentsAreDecodedForWideOutput) {
  QelCountedString8 counted{4, 4, "\xC3\xA9t\xC3"};
  Words w;
  w.P("\xC3\xA9t\xC3\xA9").P(&counted);
  TestOutputString<char16_t> out;
  // The counted string ends inside a sequence: the conversion's failure is the result and
  // the pieces before it stay.
  EXPECT_EQ(FormatToBufferW(4, out.Record(), u"%hs|%Z", w.Data()), QEL_E_MALFORMED);
  EXPECT_EQ(out.Value(), u"\u00e9t\u00e9|");
}

TEST(FormatCharset, CountedAnsiTextIsRecodedIntoTheCharset) {
  QelCountedString8 counted{3, 3, "a\xE9z"};  // ANSI bytes
  Words w;
  w.P(&counted).P(&counted);
  TestOutputString<char> utf8;
  ASSERT_EQ(FormatToBuffer(4, utf8.Record(), "%Z|%.2Z", w.Data()), QEL_OK);
  EXPECT_EQ(utf8.Value(), "a\xC3\xA9z|a\xC3\xA9");
  TestOutputString<char> unchanged;
  ASSERT_EQ(FormatToBuffer(0, unchanged.Record(), "%Z", w.Data()), QEL_OK);
  EXPECT_EQ(unchanged.Value(), "a\xE9z");
}

TEST(FormatCharset, OddByteLengthOfACountedUnicodeStringTakesWholeUnits) {
  const char16_t text[] = u"abc";
  QelCountedString16 counted{5, 6, reinterpret_cast<const QelChar16*>(text)};
  Words w;
  w.P(&counted);
  TestOutputString<char> out;
  ASSERT_EQ(FormatToBuffer(0, out.Record(), "[%wZ]", w.Data()), QEL_OK);
  EXPECT_EQ(out.Value(), "[ab]");
}

TEST(FormatSinks, OneResizePerPieceAndOneWritePerPiece) {
  Words w;
  w.I(42).P("xyz").D(1.5).I(-1);
  TestOutputString<char> out;
  ASSERT_EQ(FormatToBuffer(0, out.Record(), "ab%5dcd%-6s%%%.1f%*q", w.Data()), QEL_OK);
  EXPECT_EQ(out.Value(), "ab   42cdxyz   %1.5%*q");
  EXPECT_EQ(out.resizeCalls, 7);

  RecordingWriter<char> writer;
  ASSERT_EQ(FormatToWriter(0, writer.Writer(), "ab%5dcd%-6s%%%.1f%*q", w.Data()), QEL_OK);
  EXPECT_EQ(writer.pieces,
            (std::vector<std::string>{"ab", "   42", "cd", "xyz   ", "%", "1", ".", "5", "%*q"}));
}

// A writer receives floating-point text one character per Write, its padding included, and a
// failing Write in the middle of a number stops there.
TEST(FormatSinks, WriterGetsFloatingPointTextOneCharacterPerWrite) {
  const double inf = std::numeric_limits<double>::infinity();
  Words w;
  w.D(-1.5).D(2.0).D(inf).D(0.25);
  RecordingWriter<char16_t> writer;
  ASSERT_EQ(FormatToWriterW(0, writer.Writer(), u"<%6.2f|%-6.0e|%+05f|%.1g>", w.Data()), QEL_OK);
  std::vector<std::u16string> expected = {u"<"};
  for (char c : std::string(" -1.50")) expected.push_back(std::u16string(1, c));
  expected.push_back(u"|");
  for (char c : std::string("2e+00 ")) expected.push_back(std::u16string(1, c));
  expected.push_back(u"|");
  for (char c : std::string("+0inf")) expected.push_back(std::u16string(1, c));
  expected.push_back(u"|");
  for (char c : std::string("0.2")) expected.push_back(std::u16string(1, c));
  expected.push_back(u">");
  EXPECT_EQ(writer.pieces, expected);

  RecordingWriter<char> failing;
  failing.FailWriteAt(3, QEL_E_END_OF_DATA);
  EXPECT_EQ(FormatToWriter(0, failing.Writer(), "%f", w.Data()), QEL_E_END_OF_DATA);
  EXPECT_EQ(failing.Text(), "-1");
}

TEST(FormatSinks, AFailingResizeStopsWithItsCode) {
  Words w;
  w.I(1).I(2);
  for (int failAt = 1; failAt <= 3; ++failAt) {
    TestOutputString<char> out;
    out.FailResizeAt(failAt, static_cast<Result>(0xE0010123u));
    EXPECT_EQ(FormatToBuffer(0, out.Record(), "a%db%d", w.Data()), static_cast<Result>(0xE0010123u));
    EXPECT_EQ(out.resizeCalls, failAt);
    EXPECT_EQ(out.Value(), std::string("a1b").substr(0, failAt - 1));
  }
}

TEST(FormatSinks, AFailingWriteStopsWithItsCode) {
  Words w;
  w.I(1).I(2);
  for (int failAt = 1; failAt <= 3; ++failAt) {
    RecordingWriter<char16_t> writer;
    writer.FailWriteAt(failAt, QEL_E_END_OF_DATA);
    EXPECT_EQ(FormatToWriterW(0, writer.Writer(), u"a%db%d", w.Data()), QEL_E_END_OF_DATA);
    EXPECT_EQ(writer.writes, failAt);
    EXPECT_EQ(writer.pieces.size(), static_cast<size_t>(failAt - 1));
  }
}

TEST(FormatSinks, StringArgumentInsideTheOutputIsCopiedBeforeResizing) {
  TestOutputString<char> out;
  out.Set("hello");
  // One aliasing directive per call: the argument is the record's buffer before the call.
  Words w;
  w.P(out.Record()->characters);
  ASSERT_EQ(FormatToBuffer(0, out.Record(), "%-7s|", w.Data()), QEL_OK);
  EXPECT_EQ(out.Value(), "hellohello  |");
  TestOutputString<char16_t> wide;
  wide.Set(u"abcdef");
  Words v;
  v.P(wide.Record()->characters).U(4);
  ASSERT_EQ(FormatToBufferW(0, wide.Record(), u"%.3r", v.Data()), QEL_OK);
  EXPECT_EQ(wide.Value(), u"abcdefabc");
}

// Conversions longer than the engine's inline room take heap blocks: failing each allocation
// in turn gives 0xE0010001, keeps the pieces already written, and leaks nothing.
TEST(FormatSinks, AllocationFailuresOfConversionsAreReportedAndLeakNothing) {
  const std::string longNarrow(300, 'n');
  const std::u16string longWide(300, u'w');
  std::string copyOfOutput(200, 'o');
  Words w;
  w.P(longNarrow.c_str());
  Words v;
  v.P(longWide.c_str());
  const uint32_t before = QelNtTest_HeapAllocationCount();
  {
    TestOutputString<char16_t> wide;
    ASSERT_EQ(FormatToBufferW(4, wide.Record(), u"<%hs>", w.Data()), QEL_OK);
  }
  const uint32_t allocations = QelNtTest_HeapAllocationCount() - before;
  ASSERT_GE(allocations, 1u);
  for (uint32_t n = 1; n <= allocations; ++n) {
    const int32_t live = QelNtTest_LiveHeapBlocks();
    TestOutputString<char16_t> wide;
    QelNtTest_FailHeapAllocationAt(n);
    EXPECT_EQ(FormatToBufferW(4, wide.Record(), u"<%hs>", w.Data()), QEL_E_OUT_OF_MEMORY);
    QelNtTest_FailHeapAllocationAt(0);
    EXPECT_EQ(wide.Value(), u"<");
    EXPECT_EQ(QelNtTest_LiveHeapBlocks(), live);

    TestOutputString<char> narrow;
    QelNtTest_FailHeapAllocationAt(n);
    EXPECT_EQ(FormatToBuffer(4, narrow.Record(), "<%ls>", v.Data()), QEL_E_OUT_OF_MEMORY);
    QelNtTest_FailHeapAllocationAt(0);
    EXPECT_EQ(narrow.Value(), "<");
    EXPECT_EQ(QelNtTest_LiveHeapBlocks(), live);
  }
  // A string argument inside the output itself is copied aside through the heap too.
  TestOutputString<char> out;
  out.Set(copyOfOutput);
  Words self;
  self.P(out.Record()->characters);
  QelNtTest_FailHeapAllocationAt(1);
  EXPECT_EQ(FormatToBuffer(0, out.Record(), "%s", self.Data()), QEL_E_OUT_OF_MEMORY);
  QelNtTest_FailHeapAllocationAt(0);
  EXPECT_EQ(out.Value(), copyOfOutput);
}

TEST(FormatSinks, FormatInsideTheOutputIsCopiedBeforeResizing) {
  TestOutputString<char> out;
  out.Set("[%d|%s]");  // the record's text, zero-terminated, is the format
  Words w;
  w.I(42).P("x");
  ASSERT_EQ(FormatToBuffer(0, out.Record(), static_cast<const char*>(out.Record()->characters), w.Data()),
            QEL_OK);
  EXPECT_EQ(out.Value(), "[%d|%s][42|x]");
}

TEST(FormatHostile, NullPointerWithALengthIsRefusedWithoutReading) {
  Words w;
  w.P(nullptr).U(5);
  TestOutputString<char> out;
  EXPECT_EQ(FormatToBuffer(0, out.Record(), "x%ry", w.Data()), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(out.Value(), "x");
}

TEST(FormatHostile, NullSinkOrFormatIsRefused) {
  TestOutputString<char> out;
  EXPECT_EQ(FormatToBuffer(0, nullptr, "x", nullptr), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(FormatToBuffer(0, out.Record(), nullptr, nullptr), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(FormatToWriterW(0, nullptr, u"x", nullptr), QEL_E_INVALID_ARGUMENT);
}

// A huge width is padding the engine writes itself: the runtime formats the number alone, a
// record gets one Resize for the whole field, a writer gets bounded chunks.
TEST(FormatHostile, HugeWidthsArePaddedByTheEngineInOnePieceOrBoundedChunks) {
  for (const char* format : {"%2147483647f", "%2147483647d", "%2147483647s", "%*d"}) {
    SCOPED_TRACE(format);
    Words w;
    if (format[1] == '*') w.I(INT_MIN).I(1);
    else if (format[strlen(format) - 1] == 'f') w.D(1.0);
    else w.P("1");
    TestOutputString<char> out;
    out.FailResizeAt(1, QEL_E_OUT_OF_MEMORY);
    EXPECT_EQ(FormatToBuffer(0, out.Record(), format, w.Data()), QEL_E_OUT_OF_MEMORY);
    EXPECT_EQ(out.resizeCalls, 1);

    RecordingWriter<char> writer;
    writer.FailWriteAt(4, QEL_E_END_OF_DATA);
    EXPECT_EQ(FormatToWriter(0, writer.Writer(), format, w.Data()), QEL_E_END_OF_DATA);
    ASSERT_EQ(writer.pieces.size(), 3u);
    for (const std::string& piece : writer.pieces) EXPECT_LE(piece.size(), 256u);
  }
}

// A wide field of 2^31 - 1 characters needs 4 GiB with its terminator: it is refused before
// the record's Resize, whose byte count would wrap in a 32-bit host.
TEST(FormatHostile, WideFieldsBeyondThe32BitByteRangeAreRefusedBeforeResize) {
  for (const char16_t* format : {u"%2147483647d", u"%2147483647f", u"%*s", u"%-2147483646d"}) {
    Words w;
    if (format[1] == '*') w.I(INT_MIN + 1).P(u"x");
    else if (format[11] == 'f') w.D(1.0);
    else w.I(1);
    TestOutputString<char16_t> out;
    out.Set(u"ab");
    EXPECT_EQ(FormatToBufferW(0, out.Record(), format, w.Data()), QEL_E_OUT_OF_MEMORY);
    EXPECT_EQ(out.resizeCalls, 0);
    EXPECT_EQ(out.Value(), u"ab");
  }
}

TEST(FormatHostile, WidthDigitsSaturateInsteadOfWrapping) {
  // 4294967297 would wrap to a width of 1 if accumulated modulo 2^32.
  Words w;
  w.I(7);
  TestOutputString<char> out;
  out.FailResizeAt(1, QEL_E_OUT_OF_MEMORY);
  EXPECT_EQ(FormatToBuffer(0, out.Record(), "%4294967297d", w.Data()), QEL_E_OUT_OF_MEMORY);
}

// A host's setlocale (process-wide) or uselocale (its thread) with a decimal comma must not
// reach the engine's floating-point text. The comma locale is compiled for the test with
// localedef into a private directory.
TEST(FormatLocale, HostLocaleDoesNotChangeTheDecimalPoint) {
  char dir[] = "/tmp/qel_locale_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string command = std::string("localedef -i de_DE -f UTF-8 ") + dir +
                              "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE";
  setenv("LOCPATH", dir, 1);
#if defined(__SANITIZE_ADDRESS__)
  // glibc keeps a block of its LOCPATH search list for good; it is not the engine's.
  __lsan_disable();
#endif
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  ASSERT_TRUE(switched);
  char peer[16];
  std::snprintf(peer, sizeof peer, "%.1f", 1.5);
  EXPECT_STREQ(peer, "1,5");  // the locale is really in force

  Words w;
  w.D(1.5).D(2.25);
  TestOutputString<char> out;
  EXPECT_EQ(FormatToBuffer(0, out.Record(), "%.1f %g", w.Data()), QEL_OK);
  EXPECT_EQ(out.Value(), "1.5 2.25");

  ASSERT_NE(comma, static_cast<locale_t>(nullptr));
  std::setlocale(LC_NUMERIC, saved.c_str());
  locale_t previous = uselocale(comma);
  TestOutputString<char16_t> wide;
  EXPECT_EQ(FormatToBufferW(0, wide.Record(), u"%.1f", w.Data()), QEL_OK);
  // The thread's own locale is back in place after the call.
  EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), comma);
  uselocale(previous);
  freelocale(comma);
  EXPECT_EQ(wide.Value(), u"1.5");
  std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
}  // namespace qel
