// Conversions between byte encodings and UTF-16: decoding and encoding tables per encoding,
// malformed input, the appending forms, sizing by hint, and the output after failures.
#include "text/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/nt_test_hooks.h"
#include "test_output_string.h"

namespace qel {
namespace {

using Bytes = std::string;
using Text = std::u16string;
using testing::TestOutputString;

struct DecodeCase {
  uint32_t encoding;
  Bytes bytes;
  Text text;
};

// Each row is exact in both directions: the bytes decode to the text and the text encodes back
// to the bytes.
const DecodeCase kRoundTrips[] = {
    {4, "abc", u"abc"},
    {4, "\xC3\xA9", u"\u00E9"},
    {4, "\xE2\x82\xAC", u"\u20AC"},
    {4, "\xF0\x9F\x98\x80", u"\U0001F600"},
    {4, "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {4, "The quick brown fox jumps over the lazy dog \xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87!",
     u"The quick brown fox jumps over the lazy dog \u00E9t\u00E9 \u4E2D\u6587!"},
    {1, "caf\xE9\xFF", u"caf\u00E9\u00FF"},
    {0, "\x80\x81\x8D\x8F\x90\x9D\x9F\xA0", u"\u20AC\u0081\u008D\u008F\u0090\u009D\u0178\u00A0"},
    {2, "\x80\x82\xB0\xE1\xFF\x01", u"\u00C7\u00E9\u2591\u00DF\u00A0\u0001"},
    {5, Bytes("A\0\x3D\xD8\x00\xDE", 6), u"A\U0001F600"},
    {7, Bytes("A\0", 2), u"A"},
    {9, Bytes("\0A\xD8\x3D\xDE\x00", 6), u"A\U0001F600"},
    {6, Bytes("A\0\0\0\x00\xF6\x01\x00", 8), u"A\U0001F600"},
    {8, Bytes("\xE9\0\0\0", 4), u"\u00E9"},
    {10, Bytes("\0\0\0A\0\x01\xF6\x00", 8), u"A\U0001F600"},
};

const uint8_t* U8(const Bytes& b) { return reinterpret_cast<const uint8_t*>(b.data()); }
uint32_t Len(const Bytes& b) { return static_cast<uint32_t>(b.size()); }
uint32_t Len(const Text& t) { return static_cast<uint32_t>(t.size()); }

TEST(Charset, DecodesAndEncodesEveryEncoding) {
  for (const auto& c : kRoundTrips) {
    SCOPED_TRACE(::testing::Message() << "encoding " << c.encoding << " bytes " << c.bytes);
    uint32_t count = 99;
    ASSERT_EQ(GetUtf16Length(&count, U8(c.bytes), Len(c.bytes), c.encoding), QEL_OK);
    EXPECT_EQ(count, c.text.size());
    TestOutputString<char16_t> wide;
    OutputText16 w(wide.Record());
    ASSERT_EQ(ToUtf16(w, U8(c.bytes), Len(c.bytes), c.encoding), QEL_OK);
    EXPECT_EQ(wide.Value(), c.text);

    ASSERT_EQ(GetEncodedLength(&count, c.text.data(), Len(c.text), c.encoding), QEL_OK);
    EXPECT_EQ(count, c.bytes.size());
    TestOutputString<char> narrow;
    OutputText8 n(narrow.Record());
    ASSERT_EQ(FromUtf16(n, c.text.data(), Len(c.text), c.encoding), QEL_OK);
    EXPECT_EQ(narrow.Value(), c.bytes);
  }
}

TEST(Charset, StrayContinuationBytesAreSkipped) {
  TestOutputString<char16_t> wide;
  OutputText16 w(wide.Record());
  Bytes b = "a\x80\xBF" "b";
  ASSERT_EQ(ToUtf16(w, U8(b), Len(b), 4), QEL_OK);
  EXPECT_EQ(wide.Value(), u"ab");
}

TEST(Charset, SurrogatesFromUtf8ArePassedOnAsUnits) {
  TestOutputString<char16_t> wide;
  OutputText16 w(wide.Record());
  Bytes b = "\xED\xA0\x80";
  ASSERT_EQ(ToUtf16(w, U8(b), Len(b), 4), QEL_OK);
  EXPECT_EQ(wide.Value(), Text(1, u'\xD800'));
}

TEST(Charset, UnrepresentableCharactersBecomeQuestionMarks) {
  struct Case {
    uint32_t encoding;
    Text text;
    Bytes bytes;
  } cases[] = {
      {1, u"\u20AC\u0100x", "??x"},
      {0, u"\u0100\u20AC", "?\x80"},
      {2, u"\u20AC\u00E9", "?\x82"},
      {0, u"\U0001F600", "??"},  // the code page converts unit by unit
  };
  for (const auto& c : cases) {
    TestOutputString<char> narrow;
    OutputText8 n(narrow.Record());
    ASSERT_EQ(FromUtf16(n, c.text.data(), Len(c.text), c.encoding), QEL_OK);
    EXPECT_EQ(narrow.Value(), c.bytes) << c.encoding;
  }
}

TEST(Charset, MalformedInputFailsAndLeavesOutputUntouchedWhenSizing) {
  struct Case {
    uint32_t encoding;
    Bytes bytes;
  } cases[] = {
      {4, "\xC0\x80"},              // overlong NUL
      {4, "\xE0\x80\xAF"},          // overlong '/'
      {4, "\xF0\x8F\xBF\xBF"},      // overlong U+FFFF
      {4, "ab\xC3"},                // cut at the end
      {4, "\xE2\x82"},              // cut at the end
      {4, "\xC3(x"},                // not a continuation byte
      {4, "\xF8\x88\x80\x80\x80"},  // announces four continuation bytes
      {4, "\xFF"},
      {4, "\xF4\x90\x80\x80"},  // 0x110000: no UTF-16 form
      {4, "\xF7\xBF\xBF\xBF"},  // 0x1FFFFF
      {5, Bytes("A\0B", 3)},    // odd length
      {5, Bytes("\x3D\xD8", 2)},          // high surrogate at the end
      {5, Bytes("\x3D\xD8" "A\0", 4)},    // high surrogate then a letter
      {5, Bytes("\x00\xDE" "A\0", 4)},    // low surrogate alone
      {9, Bytes("\xD8\x3D\xD8\x3D", 4)},  // two highs
      {6, Bytes("A\0\0", 3)},             // not a multiple of 4
      {10, Bytes("\0\x11\0\0", 4)},       // 0x110000
      {6, Bytes("\xFF\xFF\xFF\xFF", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "encoding " << c.encoding << " bytes " << c.bytes);
    uint32_t count = 77;
    EXPECT_EQ(GetUtf16Length(&count, U8(c.bytes), Len(c.bytes), c.encoding), QEL_E_MALFORMED);
    EXPECT_EQ(count, 77u);
    TestOutputString<char16_t> wide;
    wide.Set(u"keep");
    OutputText16 w(wide.Record());
    EXPECT_EQ(ToUtf16(w, U8(c.bytes), Len(c.bytes), c.encoding), QEL_E_MALFORMED);
    EXPECT_EQ(wide.Value(), u"keep");
  }
}

TEST(Charset, MalformedUtf16SourceFailsForEveryLibraryTarget) {
  const Text lone[] = {Text(1, u'\xD800'), Text(u"a") + u'\xDC00', Text(1, u'\xD83D') + u"x"};
  for (uint32_t encoding : {1u, 4u, 5u, 6u, 9u, 10u}) {
    for (const Text& t : lone) {
      uint32_t count = 0;
      EXPECT_EQ(GetEncodedLength(&count, t.data(), Len(t), encoding), QEL_E_MALFORMED)
          << encoding;
    }
  }
}

TEST(Charset, UnsupportedEncodingsAndEmptySources) {
  Bytes b = "x";
  uint32_t count = 5;
  for (uint32_t encoding : {3u, 11u, 0xFFFFFFFFu}) {
    EXPECT_EQ(GetUtf16Length(&count, U8(b), 1, encoding), QEL_E_NOT_IMPLEMENTED);
    EXPECT_EQ(GetEncodedLength(&count, u"x", 1, encoding), QEL_E_NOT_IMPLEMENTED);
    EXPECT_EQ(GetRecodedLength(&count, U8(b), 1, encoding, 4), QEL_E_NOT_IMPLEMENTED);
    EXPECT_EQ(GetRecodedLength(&count, U8(b), 1, 4, encoding), QEL_E_NOT_IMPLEMENTED);
  }
  EXPECT_EQ(count, 5u);
  // An empty source is an empty result whatever else is asked.
  TestOutputString<char16_t> wide;
  wide.Set(u"old");
  OutputText16 w(wide.Record());
  EXPECT_EQ(ToUtf16(w, nullptr, 0, 4), QEL_OK);
  EXPECT_EQ(wide.Value(), u"");
  EXPECT_EQ(GetUtf16Length(&count, nullptr, 0, 4), QEL_OK);
  EXPECT_EQ(count, 0u);
}

TEST(Charset, AppendKeepsExistingContentAndRestoresItOnFailure) {
  TestOutputString<char16_t> wide;
  wide.Set(u"pre:");
  OutputText16 w(wide.Record());
  Bytes ok = "\xC3\xA9t\xC3\xA9";
  ASSERT_EQ(AppendAsUtf16(w, U8(ok), Len(ok), 4), QEL_OK);
  EXPECT_EQ(wide.Value(), u"pre:\u00E9t\u00E9");
  ASSERT_EQ(AppendAsUtf16(w, U8(ok), Len(ok), 0), QEL_OK);  // through the ANSI code page
  EXPECT_EQ(wide.Value(), u"pre:\u00E9t\u00E9\u00C3\u00A9t\u00C3\u00A9");
  Bytes bad = "\xC3";
  EXPECT_EQ(AppendAsUtf16(w, U8(bad), Len(bad), 4), QEL_E_MALFORMED);
  EXPECT_EQ(AppendAsUtf16(w, U8(ok), Len(ok), 3), QEL_E_NOT_IMPLEMENTED);
  EXPECT_EQ(wide.Value(), u"pre:\u00E9t\u00E9\u00C3\u00A9t\u00C3\u00A9");

  TestOutputString<char> narrow;
  narrow.Set("x=");
  OutputText8 n(narrow.Record());
  ASSERT_EQ(AppendFromUtf16(n, u"\u20AC1", 2, 4), QEL_OK);
  ASSERT_EQ(AppendFromUtf16(n, u"\u20AC1", 2, 0), QEL_OK);
  ASSERT_EQ(AppendFromUtf16(n, u"\u00E9", 1, 2), QEL_OK);
  EXPECT_EQ(narrow.Value(), "x=\xE2\x82\xAC" "1\x80" "1\x82");
  Text lone(1, u'\xDC00');
  EXPECT_EQ(AppendFromUtf16(n, lone.data(), 1, 4), QEL_E_MALFORMED);
  EXPECT_EQ(AppendFromUtf16(n, u"", 0, 3), QEL_OK);  // nothing to append
  EXPECT_EQ(narrow.Value(), "x=\xE2\x82\xAC" "1\x80" "1\x82");
}

TEST(Charset, AppendPassesOnResizeFailuresAndKeepsContent) {
  TestOutputString<char16_t> wide;
  wide.Set(u"ab");
  OutputText16 w(wide.Record());
  wide.FailResizeAt(1, QEL_E_OUT_OF_MEMORY);
  Bytes b = "cd";
  EXPECT_EQ(AppendAsUtf16(w, U8(b), 2, 4), QEL_E_OUT_OF_MEMORY);
  EXPECT_EQ(wide.Value(), u"ab");
}

TEST(Charset, AppendFromInsideTheOutputItself) {
  TestOutputString<char> narrow;
  narrow.Set("abc");
  OutputText8 n(narrow.Record());
  TestOutputString<char16_t> wide;
  wide.Set(u"xyz");
  OutputText16 w(wide.Record());
  // The record's own text as source: it must be read before the record grows.
  ASSERT_EQ(AppendFromUtf16(n, u"q", 1, 4), QEL_OK);
  ASSERT_EQ(AppendAsUtf16(w, reinterpret_cast<const uint8_t*>(wide.Record()->characters), 6, 5),
            QEL_OK);
  EXPECT_EQ(wide.Value(), u"xyzxyz");
}

TEST(Charset, LongAsciiRunsAndMixedTextAgreeWithTheGenericPath) {
  // Long enough for the block paths, with non-ASCII at every offset modulo 16.
  for (int offset = 0; offset < 40; ++offset) {
    Bytes utf8(offset, 'a');
    utf8 += "\xC3\xA9";
    utf8 += Bytes(37, 'b');
    Text expected = Text(offset, u'a') + u"\u00E9" + Text(37, u'b');
    TestOutputString<char16_t> wide;
    OutputText16 w(wide.Record());
    ASSERT_EQ(ToUtf16(w, U8(utf8), Len(utf8), 4), QEL_OK);
    ASSERT_EQ(wide.Value(), expected);
    // UTF-8 -> UTF-32 goes through the generic loop; UTF-8 -> UTF-16BE too.
    TestOutputString<char> back;
    OutputText8 b(back.Record());
    ASSERT_EQ(FromUtf16(b, expected.data(), Len(expected), 4), QEL_OK);
    ASSERT_EQ(back.Value(), utf8);
  }
}

TEST(Charset, HintGivesOnePassAndShrinksToWhatWasProduced) {
  TestOutputString<char16_t> wide(2);
  wide.SetHint(100, false);
  OutputText16 w(wide.Record());
  Bytes b = "\xC3\xA9t\xC3\xA9";
  ASSERT_EQ(ToUtf16(w, U8(b), Len(b), 4), QEL_OK);
  EXPECT_EQ(wide.Value(), u"\u00E9t\u00E9");
  EXPECT_EQ(wide.hintCalls, 1);
  EXPECT_EQ(wide.resizeCalls, 2);  // to the hint, then to the result

  // A hint that is too small empties the output with 0xE0010044.
  TestOutputString<char16_t> small(2);
  small.Set(u"old");
  small.SetHint(2, false);
  OutputText16 s(small.Record());
  EXPECT_EQ(ToUtf16(s, U8(b), Len(b), 4), QEL_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(small.Value(), u"");
  // The same through the code-page path.
  small.Set(u"old");
  EXPECT_EQ(ToUtf16(s, U8(b), Len(b), 0), QEL_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(small.Value(), u"");

  // Malformed input found during a one-pass conversion also leaves an empty output.
  small.Set(u"old");
  small.SetHint(50, false);
  Bytes bad = "ok\xC0\x80";
  EXPECT_EQ(ToUtf16(s, U8(bad), Len(bad), 4), QEL_E_MALFORMED);
  EXPECT_EQ(small.Value(), u"");

  // An exact-flagged hint and a version-1 table are ignored: the size is computed.
  TestOutputString<char16_t> exact(2);
  exact.SetHint(1, true);
  OutputText16 e(exact.Record());
  ASSERT_EQ(ToUtf16(e, U8(b), Len(b), 4), QEL_OK);
  EXPECT_EQ(exact.Value(), u"\u00E9t\u00E9");
  TestOutputString<char16_t> v1(1);
  v1.SetHint(1, false);
  OutputText16 o(v1.Record());
  ASSERT_EQ(ToUtf16(o, U8(b), Len(b), 4), QEL_OK);
  EXPECT_EQ(v1.hintCalls, 0);
  EXPECT_EQ(v1.Value(), u"\u00E9t\u00E9");
}

// A record that gives its buffer back when resized to 0 (characters becomes null), with a
// working-size hint of 0: the conversion must still see that nothing fits instead of running
// as a count and then "shrinking" the output to a length it never wrote.
template <class Char>
struct ReleasingRecord {
  QelMutableStringTable table{2, &Resize, &Reserve, nullptr, &Hint};
  QelMutableStringRefBase2 record{&table, this, nullptr, 0};
  std::basic_string<Char> storage;
  static Result Resize(QelStringPair* pair, uint32_t n, void* context) {
    auto* self = static_cast<ReleasingRecord*>(context);
    self->storage.resize(n);
    pair->characters = n == 0 ? nullptr : self->storage.data();
    pair->length = n;
    return QEL_OK;
  }
  static Result Reserve(QelStringPair*, uint32_t, void*) { return QEL_OK; }
  static uint32_t Hint(uint8_t* exact, void*) {
    *exact = 0;
    return 0;
  }
};

TEST(Charset, ZeroHintIntoReleasedBufferIsTooSmallForEveryPath) {
  Bytes utf8 = "\xC3\xA9t";
  Text wide = u"\u00E9t";
  for (uint32_t encoding : {0u, 1u, 2u, 4u, 5u, 9u, 6u}) {
    ReleasingRecord<char16_t> out;
    OutputText16 w(&out.record);
    Bytes source = encoding == 4 ? utf8 : Bytes("ab\0\0\0\0\0\0", 8);
    EXPECT_EQ(ToUtf16(w, U8(source), Len(source), encoding), QEL_E_BUFFER_TOO_SMALL)
        << encoding;
    EXPECT_EQ(out.record.length, 0u) << encoding;
  }
  for (uint32_t encoding : {0u, 1u, 4u, 5u, 10u}) {
    ReleasingRecord<char> out;
    OutputText8 b(&out.record);
    EXPECT_EQ(FromUtf16(b, wide.data(), Len(wide), encoding), QEL_E_BUFFER_TOO_SMALL)
        << encoding;
    EXPECT_EQ(out.record.length, 0u) << encoding;
  }
  ReleasingRecord<char> out;
  OutputText8 r(&out.record);
  EXPECT_EQ(Recode(r, U8(utf8), Len(utf8), 10, 4), QEL_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(Recode(r, U8(utf8), Len(utf8), 0, 4), QEL_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(out.record.length, 0u);
}

TEST(Charset, RecodedLengthRules) {
  struct Case {
    uint32_t target, source;
    Bytes bytes;
    uint32_t expected;
  } cases[] = {
      {0, 2, "\x80\x81\x82", 3},          // both single-byte: the length, no conversion
      {1, 0, "\x80", 1},
      {4, 4, "\xC0\x80", 2},              // same encoding: even malformed text is just copied
      {4, 1, "\xE9\xE9", 4},
      {6, 4, "a\xC3\xA9", 8},
      {4, 0, "\x80", 3},                  // euro sign through UTF-16
      {9, 2, "\xB0", 2},
      {0, 4, "\xE2\x82\xAC\xF0\x9F\x98\x80", 3},  // code page takes a pair as two units
  };
  for (const auto& c : cases) {
    uint32_t count = 0;
    ASSERT_EQ(GetRecodedLength(&count, U8(c.bytes), Len(c.bytes), c.target, c.source), QEL_OK);
    EXPECT_EQ(count, c.expected) << c.source << "->" << c.target;
    TestOutputString<char> out;
    OutputText8 o(out.Record());
    ASSERT_EQ(Recode(o, U8(c.bytes), Len(c.bytes), c.target, c.source), QEL_OK);
    EXPECT_EQ(out.Value().size(), c.expected);
  }
}

// Long UTF-8 texts with one damaged spot at every offset: sizing (which checks whole blocks at
// a time) and the one-pass conversion (which checks sequence by sequence) must agree on the
// result code and the length.
TEST(Charset, SizingAndConvertingAgreeOnDamagedLongTexts) {
  const Bytes pieces[] = {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", " "};
  const Bytes damage[] = {"\xC0\x80", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
                          "\xF5\x80\x80\x80", "\xC3", "\xE4\xB8", "\x80", "\xBF\xBF",
                          "\xED\xA0\x80", "\xF8", "\xE4(", "\xC1\xBF", "\xEF\xBF\xBF"};
  uint32_t seed = 1;
  for (const Bytes& bad : damage) {
    for (int at = 0; at < 70; ++at) {
      Bytes text;
      while (text.size() < 90) {
        if (static_cast<int>(text.size()) >= at && text.find(bad) == Bytes::npos) text += bad;
        seed = seed * 1103515245u + 12345u;
        text += pieces[(seed >> 16) % 5];
      }
      uint32_t count = 0;
      Result sized = GetUtf16Length(&count, U8(text), Len(text), 4);
      TestOutputString<char16_t> wide(2);
      wide.SetHint(Len(text) + 1, false);
      OutputText16 w(wide.Record());
      Result converted = ToUtf16(w, U8(text), Len(text), 4);
      ASSERT_EQ(sized, converted) << "damage " << bad.size() << " bytes at " << at;
      if (sized == QEL_OK) {
        ASSERT_EQ(count, wide.Value().size());
      }
    }
  }
}

// Fail each heap allocation of an operation in turn: the operation reports 0xE0010001, leaves
// no block behind, and its output is empty or untouched; with no failure it succeeds.
TEST(Charset, AllocationFailureSweep) {
  Bytes ansi = "\x80 caf\xE9";
  for (int failAt = 1;; ++failAt) {
    int32_t blocks = QelNtTest_LiveHeapBlocks();
    TestOutputString<char> out;
    // The output's own bytes as the source (copied aside), recoded through a UTF-16 detour.
    out.Set(ansi);
    OutputText8 o(out.Record());
    QelNtTest_FailHeapAllocationAt(static_cast<uint32_t>(failAt));
    Result r = Recode(o, reinterpret_cast<const uint8_t*>(out.Record()->characters),
                      Len(ansi), 4, 0);
    QelNtTest_FailHeapAllocationAt(0);
    EXPECT_EQ(QelNtTest_LiveHeapBlocks(), blocks) << "allocation " << failAt;
    if (r == QEL_OK) {
      EXPECT_EQ(out.Value(), "\xE2\x82\xAC caf\xC3\xA9");
      EXPECT_GE(failAt, 3);  // the copy and the detour both allocate
      break;
    }
    EXPECT_EQ(r, QEL_E_OUT_OF_MEMORY);
    EXPECT_TRUE(out.Value() == ansi || out.Value().empty());
    ASSERT_LT(failAt, 10);
  }
}

}  // namespace
}  // namespace qel
