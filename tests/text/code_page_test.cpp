// The NT stand-in's code-page calls (statuses, lengths, terminators) and the library's
// chunked ANSI/OEM path over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/nt_codepage.h"
#include "platform/nt_status.h"
#include "test_output_string.h"
#include "text/charset.h"

namespace qel {
namespace {

TEST(NtCodePage, AnsiToUnicodeIntoCallerBuffer) {
  char bytes[] = "\x80" "A";
  ANSI_STRING source{2, 3, bytes};
  WCHAR buffer[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  UNICODE_STRING dest{0, sizeof buffer, buffer};
  ASSERT_EQ(RtlAnsiStringToUnicodeString(&dest, &source, 0), STATUS_SUCCESS);
  EXPECT_EQ(dest.Length, 4);
  EXPECT_EQ(buffer[0], 0x20AC);
  EXPECT_EQ(buffer[1], 'A');
  EXPECT_EQ(buffer[2], 0);  // terminated
  // Room for the text but not the terminator is an overflow, and nothing is written.
  WCHAR tight[2] = {7, 7};
  UNICODE_STRING small{0, sizeof tight, tight};
  EXPECT_EQ(RtlAnsiStringToUnicodeString(&small, &source, 0), STATUS_BUFFER_OVERFLOW);
  EXPECT_EQ(tight[0], 7);
  EXPECT_EQ(RtlxAnsiStringToUnicodeSize(&source), 6u);
  EXPECT_FALSE(NlsMbCodePageTag);
  EXPECT_FALSE(NlsMbOemCodePageTag);
}

TEST(NtCodePage, TooLongForACountedStringIsParameterTwo) {
  std::string big(32767, 'a');
  ANSI_STRING source{static_cast<USHORT>(big.size()), static_cast<USHORT>(big.size()), big.data()};
  UNICODE_STRING dest{};
  EXPECT_EQ(RtlAnsiStringToUnicodeString(&dest, &source, 1), STATUS_INVALID_PARAMETER_2);
  source.Length = 32766;
  ASSERT_EQ(RtlOemStringToUnicodeString(&dest, &source, 1), STATUS_SUCCESS);
  EXPECT_EQ(dest.Length, 65532);
  EXPECT_EQ(dest.MaximumLength, 65534);
  RtlFreeUnicodeString(&dest);
  EXPECT_EQ(dest.Buffer, nullptr);
}

TEST(NtCodePage, UnicodeToOemTruncatesOnOverflow) {
  WCHAR text[] = {0x00E9, 0x2591, 0x4E2D, 'z'};
  UNICODE_STRING source{sizeof text, sizeof text, text};
  EXPECT_EQ(RtlxUnicodeStringToOemSize(&source), 5u);
  char out[5];
  OEM_STRING dest{0, sizeof out, out};
  ASSERT_EQ(RtlUnicodeStringToOemString(&dest, &source, 0), STATUS_SUCCESS);
  EXPECT_EQ(std::string(out, 5), std::string("\x82\xB0?z\0", 5));
  OEM_STRING small{0, 3, out};
  EXPECT_EQ(RtlUnicodeStringToOemString(&small, &source, 0), STATUS_BUFFER_OVERFLOW);
  EXPECT_EQ(small.Length, 2);
}

TEST(NtCodePage, EveryByteRoundTripsThroughBothPages) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (uint32_t encoding : {0u, 2u}) {
    testing::TestOutputString<char16_t> wide;
    OutputText16 w(wide.Record());
    ASSERT_EQ(ToUtf16(w, reinterpret_cast<const uint8_t*>(all.data()), 256, encoding), QEL_OK);
    ASSERT_EQ(wide.Value().size(), 256u);
    testing::TestOutputString<char> narrow;
    OutputText8 n(narrow.Record());
    ASSERT_EQ(FromUtf16(n, wide.Value().data(), 256, encoding), QEL_OK);
    EXPECT_EQ(narrow.Value(), all) << encoding;
  }
}

// Texts longer than one counted string go through in chunks with nothing lost or doubled at
// the seams, in both directions.
TEST(CodePagePath, LongTextsCrossChunkBoundaries) {
  std::string bytes(70000, 'x');
  for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = '\x80';
  std::u16string expected;
  for (char c : bytes) expected.push_back(c == 'x' ? u'x' : u'\u20AC');
  uint32_t count = 0;
  ASSERT_EQ(GetUtf16Length(&count, reinterpret_cast<const uint8_t*>(bytes.data()), 70000, 0),
            QEL_OK);
  EXPECT_EQ(count, 70000u);
  testing::TestOutputString<char16_t> wide;
  OutputText16 w(wide.Record());
  ASSERT_EQ(ToUtf16(w, reinterpret_cast<const uint8_t*>(bytes.data()), 70000, 0), QEL_OK);
  EXPECT_EQ(wide.Value(), expected);

  testing::TestOutputString<char> narrow;
  OutputText8 n(narrow.Record());
  ASSERT_EQ(FromUtf16(n, expected.data(), 70000, 0), QEL_OK);
  EXPECT_EQ(narrow.Value(), bytes);
}

TEST(CodePagePath, SurrogatePairIsNeverSplitBetweenChunks) {
  // A high surrogate as unit 32766 of a chunk (index 32765) moves with its partner into the
  // next chunk; anywhere else chunks are full. (The last unit of an exactly filled output is
  // converted on its own, so its terminator stays inside the output: the final call.)
  struct Case {
    uint32_t pairAt;
    std::vector<uint32_t> chunkBytes;  // source lengths of the calls, in bytes
  } cases[] = {
      {32765, {32765 * 2, 11 * 2, 2}},
      {32764, {32766 * 2, 10 * 2, 2}},  // the pair fits in the first chunk
      {32766, {32766 * 2, 10 * 2, 2}},  // the pair starts the second chunk anyway
  };
  for (const auto& c : cases) {
    std::u16string text(c.pairAt, u'a');
    text += u"\U0001F600";
    text += std::u16string(32777 - text.size(), u'b');
    ASSERT_EQ(text.size(), 32777u);
    QelNtTest_ResetCodePageCalls();
    uint32_t count = 0;
    ASSERT_EQ(GetEncodedLength(&count, text.data(), 32777, 2), QEL_OK);
    EXPECT_EQ(count, 32777u);
    testing::TestOutputString<char> narrow;
    OutputText8 n(narrow.Record());
    ASSERT_EQ(FromUtf16(n, text.data(), 32777, 2), QEL_OK);
    EXPECT_EQ(narrow.Value(), std::string(c.pairAt, 'a') + "??" +
                                  std::string(32777 - c.pairAt - 2, 'b'));
    uint32_t lengths[8] = {};
    uint32_t calls = QelNtTest_CodePageCallLengths(lengths, 8);
    EXPECT_EQ(std::vector<uint32_t>(lengths, lengths + std::min(calls, 8u)), c.chunkBytes)
        << "pair at " << c.pairAt;
  }
}

TEST(CodePagePath, PairAtTheVeryEndStaysWhole) {
  std::u16string text = u"ab\U0001F600";
  QelNtTest_ResetCodePageCalls();
  testing::TestOutputString<char> narrow;
  OutputText8 n(narrow.Record());
  ASSERT_EQ(FromUtf16(n, text.data(), 4, 0), QEL_OK);
  EXPECT_EQ(narrow.Value(), "ab??");
  uint32_t lengths[4] = {};
  ASSERT_EQ(QelNtTest_CodePageCallLengths(lengths, 4), 2u);
  EXPECT_EQ(lengths[0], 4u);  // "ab"
  EXPECT_EQ(lengths[1], 4u);  // the pair, together
}

// An output record whose buffer holds exactly its length (no room for a terminator), so the
// sanitizer build catches any write past the end; it logs every Resize.
template <class Char>
class ExactOutput {
 public:
  explicit ExactOutput(uint32_t hint = 0) {
    table_ = {hint != 0 ? 2u : 1u, &Resize, &Reserve, nullptr, &Hint};
    record_ = {&table_, this, nullptr, 0};
    hint_ = hint;
  }
  ~ExactOutput() { std::free(record_.characters); }
  QelMutableStringRefBase2* Record() { return &record_; }
  std::basic_string<Char> Value() const {
    return std::basic_string<Char>(static_cast<const Char*>(record_.characters), record_.length);
  }
  std::vector<uint32_t> resizes;

 private:
  static Result Resize(QelStringPair* pair, uint32_t n, void* context) {
    auto* self = static_cast<ExactOutput*>(context);
    self->resizes.push_back(n);
    void* grown = std::malloc(n == 0 ? 1 : n * sizeof(Char));
    if (pair->characters != nullptr) {
      std::memcpy(grown, pair->characters, std::min(n, pair->length) * sizeof(Char));
    }
    std::free(pair->characters);
    pair->characters = grown;
    pair->length = n;
    return QEL_OK;
  }
  static Result Reserve(QelStringPair*, uint32_t, void*) { return QEL_OK; }
  static uint32_t Hint(uint8_t* exact, void* context) {
    *exact = 0;
    return static_cast<ExactOutput*>(context)->hint_;
  }
  QelMutableStringTable table_;
  QelMutableStringRefBase2 record_;
  uint32_t hint_;
};

// The platform calls store a terminator after what they convert; filling an output to its last
// element must not put that terminator past the end (run under the sanitizer build).
TEST(CodePagePath, NeverWritesPastTheOutputAndResizesAsDocumented) {
  for (uint32_t size : {1u, 3u, 32766u, 32767u, 70000u}) {
    std::string bytes(size, 'z');
    bytes[size - 1] = '\x80';
    for (uint32_t encoding : {0u, 2u}) {
      ExactOutput<char16_t> exact;
      OutputText16 e(exact.Record());
      ASSERT_EQ(ToUtf16(e, reinterpret_cast<const uint8_t*>(bytes.data()), size, encoding), QEL_OK);
      EXPECT_EQ(exact.Value().size(), size);
      EXPECT_EQ(exact.resizes, std::vector<uint32_t>{size});  // sized once, exactly

      ExactOutput<char16_t> hinted(size);
      OutputText16 h(hinted.Record());
      ASSERT_EQ(ToUtf16(h, reinterpret_cast<const uint8_t*>(bytes.data()), size, encoding), QEL_OK);
      EXPECT_EQ(hinted.Value(), exact.Value());
      EXPECT_EQ(hinted.resizes, (std::vector<uint32_t>{size, size}));  // hint, then result

      ExactOutput<char> back;
      OutputText8 b(back.Record());
      std::u16string text = exact.Value();
      ASSERT_EQ(FromUtf16(b, text.data(), size, encoding), QEL_OK);
      EXPECT_EQ(back.Value(), bytes);
      EXPECT_EQ(back.resizes, std::vector<uint32_t>{size});
    }
  }
}

}  // namespace
}  // namespace qel
