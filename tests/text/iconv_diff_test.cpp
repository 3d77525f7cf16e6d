// Differential test against glibc's iconv for every byte encoding: generated texts covering
// every class of code point (ASCII, two-, three- and four-byte UTF-8, surrogate pairs in UTF-16,
// the 0x80-0x9F range of Windows-1252) converted both ways and recoded between encodings, and
// malformed inputs that both must refuse.
//
// Where the two deliberately differ the test says so: the library skips a stray UTF-8
// continuation byte and passes UTF-8-encoded surrogates on (iconv refuses both), writes '?' for
// characters a single-byte page lacks (iconv fails), and maps Windows-1252's five undefined
// bytes to the C1 controls as Windows does (iconv refuses them).
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "test_output_string.h"
#include "text/charset.h"

namespace qel {
namespace {

using testing::TestOutputString;

// Converts with iconv; false when iconv refuses the input (or cannot open the pair).
bool Iconv(const char* from, const char* to, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->assign(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out->data();
  size_t dstLeft = out->size();
  size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  bool ok = r != static_cast<size_t>(-1) && srcLeft == 0;
  if (ok) ok = iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  out->resize(out->size() - dstLeft);
  return ok;
}

struct Encoding {
  uint32_t code;
  const char* iconvName;
};
const Encoding kUnicodeEncodings[] = {
    {4, "UTF-8"},     {5, "UTF-16LE"}, {7, "UTF-16LE"}, {9, "UTF-16BE"},
    {6, "UTF-32LE"},  {8, "UTF-32LE"}, {10, "UTF-32BE"},
};

std::string Utf32Le(const std::vector<uint32_t>& cps) {
  std::string s;
  for (uint32_t c : cps) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(c >> (8 * i)));
  }
  return s;
}

uint32_t RandomIn(std::mt19937& rng, uint32_t lo, uint32_t hi) {
  return lo + rng() % (hi - lo + 1);
}

// A text mixing every code point class; `maxCp` limits it for the byte pages.
std::vector<uint32_t> MakeText(std::mt19937& rng, size_t length) {
  std::vector<uint32_t> cps;
  while (cps.size() < length) {
    switch (rng() % 6) {
      case 0:
      case 1:
        cps.push_back(RandomIn(rng, 0, 0x7F));
        break;
      case 2:
        cps.push_back(RandomIn(rng, 0x80, 0x7FF));
        break;
      case 3: {
        uint32_t c = RandomIn(rng, 0x800, 0xFFFF);
        if (c >= 0xD800 && c < 0xE000) c -= 0x1000;  // no lone surrogates
        cps.push_back(c);
        break;
      }
      case 4:
        cps.push_back(RandomIn(rng, 0x10000, 0x10FFFF));
        break;
      default:
        cps.push_back(rng() % 2 ? 0xFFFF : 0x10000 + (rng() % 2) * 0xFFFFF);  // edges
        break;
    }
  }
  return cps;
}

std::u16string AsUtf16(const std::string& le) {
  return std::u16string(reinterpret_cast<const char16_t*>(le.data()), le.size() / 2);
}

TEST(IconvDifferential, UnicodeEncodingsBothWaysAndRecoded) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 60; ++round) {
    std::string utf32 = Utf32Le(MakeText(rng, 1 + rng() % 300));
    std::string utf16;
    ASSERT_TRUE(Iconv("UTF-32LE", "UTF-16LE", utf32, &utf16));
    for (const Encoding& e : kUnicodeEncodings) {
      std::string bytes;
      ASSERT_TRUE(Iconv("UTF-32LE", e.iconvName, utf32, &bytes));
      // bytes -> UTF-16
      TestOutputString<char16_t> wide;
      OutputText16 w(wide.Record());
      ASSERT_EQ(ToUtf16(w, reinterpret_cast<const uint8_t*>(bytes.data()),
                        static_cast<uint32_t>(bytes.size()), e.code),
                QEL_OK)
          << e.iconvName;
      ASSERT_EQ(wide.Value(), AsUtf16(utf16)) << e.iconvName;
      // UTF-16 -> bytes
      TestOutputString<char> narrow;
      OutputText8 n(narrow.Record());
      std::u16string text = AsUtf16(utf16);
      ASSERT_EQ(FromUtf16(n, text.data(), static_cast<uint32_t>(text.size()), e.code), QEL_OK);
      ASSERT_EQ(narrow.Value(), bytes) << e.iconvName;
      // bytes -> every other encoding
      for (const Encoding& t : kUnicodeEncodings) {
        std::string expected;
        ASSERT_TRUE(Iconv(e.iconvName, t.iconvName, bytes, &expected));
        uint32_t count = 0;
        ASSERT_EQ(GetRecodedLength(&count, reinterpret_cast<const uint8_t*>(bytes.data()),
                                   static_cast<uint32_t>(bytes.size()), t.code, e.code),
                  QEL_OK);
        ASSERT_EQ(count, expected.size());
        TestOutputString<char> recoded;
        OutputText8 r(recoded.Record());
        ASSERT_EQ(Recode(r, reinterpret_cast<const uint8_t*>(bytes.data()),
                         static_cast<uint32_t>(bytes.size()), t.code, e.code),
                  QEL_OK);
        ASSERT_EQ(recoded.Value(), expected) << e.iconvName << " -> " << t.iconvName;
      }
    }
  }
}

struct BytePage {
  uint32_t code;
  const char* iconvName;
};
const BytePage kBytePages[] = {{0, "CP1252"}, {1, "ISO-8859-1"}, {2, "CP437"}};

TEST(IconvDifferential, SingleBytePagesOnEveryByteTheyDefine) {
  for (const BytePage& page : kBytePages) {
    // Every byte iconv accepts decodes alike, and the text encodes back to the same byte.
    std::string defined;
    for (int b = 0; b < 256; ++b) {
      std::string one(1, static_cast<char>(b)), ignored;
      if (Iconv(page.iconvName, "UTF-16LE", one, &ignored)) defined.push_back(static_cast<char>(b));
    }
    ASSERT_GE(defined.size(), 251u) << page.iconvName;
    std::string utf16;
    ASSERT_TRUE(Iconv(page.iconvName, "UTF-16LE", defined, &utf16));
    TestOutputString<char16_t> wide;
    OutputText16 w(wide.Record());
    ASSERT_EQ(ToUtf16(w, reinterpret_cast<const uint8_t*>(defined.data()),
                      static_cast<uint32_t>(defined.size()), page.code),
              QEL_OK);
    EXPECT_EQ(wide.Value(), AsUtf16(utf16)) << page.iconvName;
    TestOutputString<char> narrow;
    OutputText8 n(narrow.Record());
    std::u16string text = AsUtf16(utf16);
    ASSERT_EQ(FromUtf16(n, text.data(), static_cast<uint32_t>(text.size()), page.code), QEL_OK);
    EXPECT_EQ(narrow.Value(), defined) << page.iconvName;
    // UTF-8 of the same text recodes to the page exactly as iconv does, and back.
    std::string utf8, expected;
    ASSERT_TRUE(Iconv(page.iconvName, "UTF-8", defined, &utf8));
    TestOutputString<char> recoded;
    OutputText8 r(recoded.Record());
    ASSERT_EQ(Recode(r, reinterpret_cast<const uint8_t*>(utf8.data()),
                     static_cast<uint32_t>(utf8.size()), page.code, 4),
              QEL_OK);
    EXPECT_EQ(recoded.Value(), defined) << page.iconvName;
    ASSERT_EQ(Recode(r, reinterpret_cast<const uint8_t*>(defined.data()),
                     static_cast<uint32_t>(defined.size()), 4, page.code),
              QEL_OK);
    EXPECT_EQ(recoded.Value(), utf8) << page.iconvName;
  }
}

TEST(IconvDifferential, CharactersAPageLacksBecomeQuestionMarks) {
  std::mt19937 rng(7);
  for (const BytePage& page : kBytePages) {
    for (int i = 0; i < 200; ++i) {
      std::vector<uint32_t> cps = MakeText(rng, 1 + rng() % 20);
      std::string utf16;
      ASSERT_TRUE(Iconv("UTF-32LE", "UTF-16LE", Utf32Le(cps), &utf16));
      std::u16string text = AsUtf16(utf16);
      // Expected: iconv's byte for each unit it can map, '?' for the others (a surrogate pair
      // is two units, so two '?' through a code page, one through ISO-8859-1's code points).
      std::string expected;
      if (page.code == 1) {
        for (uint32_t c : cps) expected.push_back(c < 0x100 ? static_cast<char>(c) : '?');
      } else {
        for (char16_t u : text) {
          std::string unit(reinterpret_cast<const char*>(&u), 2), byte;
          bool mapped = Iconv("UTF-16LE", page.iconvName, unit, &byte);
          expected += mapped ? byte : std::string("?");
        }
      }
      TestOutputString<char> narrow;
      OutputText8 n(narrow.Record());
      ASSERT_EQ(FromUtf16(n, text.data(), static_cast<uint32_t>(text.size()), page.code),
                QEL_OK);
      ASSERT_EQ(narrow.Value(), expected) << page.iconvName;
    }
  }
}

TEST(IconvDifferential, Windows1252UndefinedBytesAreC1ControlsUnlikeIconv) {
  for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    std::string one(1, static_cast<char>(b)), ignored;
    EXPECT_FALSE(Iconv("CP1252", "UTF-16LE", one, &ignored));
    TestOutputString<char16_t> wide;
    OutputText16 w(wide.Record());
    ASSERT_EQ(ToUtf16(w, &b, 1, 0), QEL_OK);
    EXPECT_EQ(wide.Value(), std::u16string(1, static_cast<char16_t>(b)));
  }
}

TEST(IconvDifferential, MalformedInputBothRefuse) {
  struct Case {
    const char* iconvName;
    uint32_t code;
    std::string bytes;
  } cases[] = {
      {"UTF-8", 4, "\xC0\x80"},
      {"UTF-8", 4, "\xC1\xBF"},
      {"UTF-8", 4, "\xE0\x9F\xBF"},
      {"UTF-8", 4, "\xF0\x8F\xBF\xBF"},
      {"UTF-8", 4, "abc\xE2\x82"},
      {"UTF-8", 4, "\xF0\x9F\x98"},
      {"UTF-8", 4, "\xC3" "a"},
      {"UTF-8", 4, "\xE2\x28\xA1"},
      {"UTF-8", 4, "\xF4\x90\x80\x80"},
      {"UTF-8", 4, "\xF7\xBF\xBF\xBF"},
      {"UTF-8", 4, "\xF8\x88\x80\x80\x80"},
      {"UTF-8", 4, "\xFE"},
      {"UTF-16LE", 5, std::string("a\0b", 3)},
      {"UTF-16LE", 5, std::string("\x00\xD8", 2)},
      {"UTF-16LE", 5, std::string("\x00\xD8\x41\x00", 4)},
      {"UTF-16LE", 5, std::string("\x00\xDC\x41\x00", 4)},
      {"UTF-16BE", 9, std::string("\xD8\x00\xD8\x00", 4)},
      {"UTF-16BE", 9, std::string("\xDF\xFF", 2)},
      {"UTF-32LE", 6, std::string("\x00\x00\x11\x00", 4)},
      {"UTF-32BE", 10, std::string("\xFF\xFF\xFF\xFF", 4)},
      {"UTF-32LE", 6, std::string("abcde", 5)},
  };
  for (const auto& c : cases) {
    std::string ignored;
    EXPECT_FALSE(Iconv(c.iconvName, "UTF-16LE", c.bytes, &ignored)) << c.iconvName;
    uint32_t count = 0;
    EXPECT_EQ(GetUtf16Length(&count, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                             static_cast<uint32_t>(c.bytes.size()), c.code),
              QEL_E_MALFORMED)
        << c.iconvName << " case of " << c.bytes.size() << " bytes";
    // Recoding to UTF-8 (or UTF-16 for a UTF-8 source) refuses it too.
    uint32_t target = c.code == 4 ? 5 : 4;
    EXPECT_EQ(GetRecodedLength(&count, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                               static_cast<uint32_t>(c.bytes.size()), target, c.code),
              QEL_E_MALFORMED);
  }
}

TEST(IconvDifferential, DeliberateDifferencesOnUtf8) {
  std::string ignored;
  uint32_t count = 0;
  // A stray continuation byte: iconv refuses, the library skips it.
  EXPECT_FALSE(Iconv("UTF-8", "UTF-16LE", "a\x80" "b", &ignored));
  EXPECT_EQ(GetUtf16Length(&count, reinterpret_cast<const uint8_t*>("a\x80" "b"), 3, 4), QEL_OK);
  EXPECT_EQ(count, 2u);
  // An encoded surrogate: iconv refuses, the library passes the unit on.
  EXPECT_FALSE(Iconv("UTF-8", "UTF-16LE", "\xED\xA0\x80", &ignored));
  EXPECT_EQ(GetUtf16Length(&count, reinterpret_cast<const uint8_t*>("\xED\xA0\x80"), 3, 4),
            QEL_OK);
  EXPECT_EQ(count, 1u);
}

}  // namespace
}  // namespace qel
