// Case mapping against Unicode's simple mappings for the whole BMP, the mapping operations,
// comparison without case, and wildcard matching (against a plain recursive reference).
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/nt_codepage.h"
#include "platform/nt_test_hooks.h"
#include "test_output_string.h"
#include "text/case_map.h"
#include "text/wildcard.h"

namespace qel {
namespace {

using testing::TestOutputString;

// Simple upper/lower mappings of every BMP unit, read from the Unicode data file that the
// setup script installs; a unit without a (BMP) mapping maps to itself.
void ReadUnicodeData(std::vector<char16_t>& upper, std::vector<char16_t>& lower) {
  // Every unit starts as its own mapping, so a unit with no row or no BMP mapping in the data file
  // stays mapped to itself.
  upper.resize(0x10000);
  lower.resize(0x10000);
  for (uint32_t u = 0; u < 0x10000; ++u) upper[u] = lower[u] = static_cast<char16_t>(u);
  std::ifstream in("/usr/share/unicode/UnicodeData.txt");
  // ASSERT inside a void helper only returns from the helper, which is why the caller wraps it in
  // ASSERT_NO_FATAL_FAILURE to stop the test too.
  ASSERT_TRUE(in) << "UnicodeData.txt missing: run scripts/setup (package unicode-data)";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, ';')) f.push_back(field);
    while (f.size() < 15) f.emplace_back();
    uint32_t code = std::stoul(f[0], nullptr, 16);
    // Supplementary code points are outside a 16-bit unit table and are skipped without being
    // counted.
    if (code > 0xFFFF) continue;
    ++rows;
    // A mapping that leaves the BMP is ignored, leaving the identity set above.
    if (!f[12].empty() && std::stoul(f[12], nullptr, 16) <= 0xFFFF) {
      upper[code] = static_cast<char16_t>(std::stoul(f[12], nullptr, 16));
    }
    if (!f[13].empty() && std::stoul(f[13], nullptr, 16) <= 0xFFFF) {
      lower[code] = static_cast<char16_t>(std::stoul(f[13], nullptr, 16));
    }
  }
  // Checks that a full data file was read rather than a truncated one.
  ASSERT_GT(rows, 15000);
}

TEST(CaseTable, EveryBmpUnitMapsLikeUnicodeSimpleCaseMapping) {
  std::vector<char16_t> upper, lower;
  ASSERT_NO_FATAL_FAILURE(ReadUnicodeData(upper, lower));
  int wrong = 0;
  // Stops after 10 mismatches to bound the output; each unit is checked against both UpperUnit and
  // the Rtl call.
  for (uint32_t u = 0; u < 0x10000 && wrong < 10; ++u) {
    char16_t c = static_cast<char16_t>(u);
    if (UpperUnit(c) != upper[u] || RtlUpcaseUnicodeChar(c) != upper[u]) {
      ADD_FAILURE() << std::hex << "upper of " << u << " is " << uint32_t{UpperUnit(c)};
      ++wrong;
    }
    if (LowerUnit(c) != lower[u] || RtlDowncaseUnicodeChar(c) != lower[u]) {
      ADD_FAILURE() << std::hex << "lower of " << u << " is " << uint32_t{LowerUnit(c)};
      ++wrong;
    }
  }
}

TEST(CaseTable, LowerPartFollowsUpperPartInTheProcessBlock) {
  const auto* t = static_cast<const uint16_t*>(RtlGetCurrentPeb()->UnicodeCaseTableData);
  ASSERT_NE(t, nullptr);
  // t[1] is used as the offset, in units from the table start, of the lower-case part.
  const uint16_t* lower = t + t[1];
  // 'A' through the lower part by hand: the 8:4:4 walk.
  uint16_t i1 = lower[2 + 0];
  // The middle 4 bits of 0x0041 are 4, selecting the entry within the block that i1 points to.
  uint16_t i2 = lower[2 + i1 + 4];
  // The low 4 bits are 1; the value found is a delta that, added to 'A', must give 'a'.
  EXPECT_EQ(static_cast<uint16_t>('A' + lower[2 + i2 + 1]), 'a');
}

TEST(CaseMapping, ToUpperAndToLower) {
  struct Case {
    std::u16string source, upper, lower;
  } cases[] = {
      {u"abc XYZ 09@[`{", u"ABC XYZ 09@[`{", u"abc xyz 09@[`{"},
      {u"\u00E9t\u00E9", u"\u00C9T\u00C9", u"\u00E9t\u00E9"},
      {u"\u0130\u0131", u"\u0130I", u"i\u0131"},     // dotted/dotless i: one unit each way
      {u"\u00DF\u00FF", u"\u00DF\u0178", u"\u00DF\u00FF"},  // no one-unit upper of sharp s
      {u"\u03A3\u03C3\u03C2", u"\u03A3\u03A3\u03A3", u"\u03C3\u03C3\u03C2"},
      {u"\u0410\u044F", u"\u0410\u042F", u"\u0430\u044F"},
      {u"\U0001F600", u"\U0001F600", u"\U0001F600"},  // surrogates map to themselves
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    // A fresh output per case; ToUpper and ToLower each replace the whole content of the same
    // record.
    TestOutputString<char16_t> out;
    OutputText16 o(out.Record());
    ASSERT_EQ(ToUpper(0, o, c.source.data(), static_cast<uint32_t>(c.source.size())), QEL_OK);
    EXPECT_EQ(out.Value(), c.upper);
    ASSERT_EQ(ToLower(0, o, c.source.data(), static_cast<uint32_t>(c.source.size())), QEL_OK);
    EXPECT_EQ(out.Value(), c.lower);
  }
}

TEST(CaseMapping, FlagsTerminatedSourcesAndFailures) {
  TestOutputString<char16_t> out;
  out.Set(u"keep");
  OutputText16 o(out.Record());
  EXPECT_EQ(ToUpper(1, o, u"a", 1), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(ToLower(0x80000000u, o, u"a", 1), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(ToLower(0, o, nullptr, 2), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(out.Value(), u"keep");
  // UINT32_MAX as the length makes the source read up to its terminator.
  ASSERT_EQ(ToUpper(0, o, u"zero-terminated", UINT32_MAX), QEL_OK);
  EXPECT_EQ(out.Value(), u"ZERO-TERMINATED");
  // The output's own text as the source.
  ASSERT_EQ(ToLower(0, o, reinterpret_cast<const char16_t*>(out.Record()->characters), 15),
            QEL_OK);
  EXPECT_EQ(out.Value(), u"zero-terminated");
  // The temporary buffer failing leaves the output as it was.
  QelNtTest_FailHeapAllocationAt(1);
  EXPECT_EQ(ToUpper(0, o, u"abc", 3), QEL_E_OUT_OF_MEMORY);
  EXPECT_EQ(out.Value(), u"zero-terminated");
  // The record's own Resize failure code is passed back unchanged.
  out.FailResizeAt(1, QEL_E_ACCESS_DENIED);
  EXPECT_EQ(ToUpper(0, o, u"abc", 3), QEL_E_ACCESS_DENIED);
}

TEST(CaseMapping, CompareNoCase) {
  struct Case {
    std::u16string a, b;
    int32_t expected;
  } cases[] = {
      {u"abc", u"ABD", -1}, {u"abc", u"ab", 1},   {u"ab", u"abc", -1},
      {u"ABC", u"abc", 0},  {u"", u"", 0},        {u"", u"a", -1},
      {u"\u00E9", u"\u00C9", 0},
      {u"_", u"a", 1},  // '_' (0x5F) sorts after 'A' (0x41): upper-cased, not lower-cased
      {u"\u00FF", u"\u0178", 0},
      {u"b", u"A", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareNoCase(c.a.data(), static_cast<uint32_t>(c.a.size()), c.b.data(),
                            static_cast<uint32_t>(c.b.size())),
              c.expected)
        << std::string(c.a.begin(), c.a.end()) << " vs " << std::string(c.b.begin(), c.b.end());
  }
  // The first string's length is taken from its terminator, so it compares as "abc".
  EXPECT_EQ(CompareNoCase(u"abc", UINT32_MAX, u"ABC", 3), 0);
}

// The EXPECT records a failing call without aborting, and the match flag is returned either way.
bool Matches(const std::u16string& p, const std::u16string& t, bool ignoreCase) {
  bool m = false;
  EXPECT_EQ(WildcardMatch(p.data(), static_cast<uint32_t>(p.size()), t.data(),
                          static_cast<uint32_t>(t.size()), ignoreCase, &m),
            QEL_OK);
  return m;
}

TEST(Wildcard, TableOfCases) {
  struct Case {
    std::u16string pattern, text;
    bool match, matchNoCase;
  } cases[] = {
      {u"*.*", u"README", true, true},
      {u"*.*", u"", true, true},
      {u"*", u"", true, true},
      {u"*.?", u"a.", false, false},
      {u"a*b*c", u"aXbYbZc", true, true},
      {u"ABC", u"abc", false, true},
      {u"", u"", true, true},
      {u"", u"a", false, false},
      {u"?", u"", false, false},
      {u"*.txt", u"notes.txt", true, true},
      {u"*.txt", u"notes.TXT", false, true},
      {u"*.txt", u"notes.txt.bak", false, false},
      {u"**", u"", true, true},
      {u"a**", u"abc", true, true},
      {u"*a", u"bbb", false, false},
      {u"?*?", u"ab", true, true},
      {u"?*?", u"a", false, false},
      {u"*.", u"a.b", false, false},
      {u"\u00E9*", u"\u00C9t\u00E9", false, true},
      {u"*ab*ab", u"xabyab", true, true},
      {u"[a]", u"a", false, false},  // no character classes
  };
  for (const auto& c : cases) {
    std::string p(c.pattern.begin(), c.pattern.end()), t(c.text.begin(), c.text.end());
    EXPECT_EQ(Matches(c.pattern, c.text, false), c.match) << p << " ~ " << t;
    EXPECT_EQ(Matches(c.pattern, c.text, true), c.matchNoCase) << p << " ~i " << t;
  }
}

// The textbook recursive matcher, for agreement on random inputs.
bool Reference(const char16_t* p, const char16_t* pe, const char16_t* t, const char16_t* te) {
  // An empty pattern matches only an empty text.
  if (p == pe) return t == te;
  if (*p == u'*') {
    // A star tries every split point, from matching nothing up to consuming the whole remaining
    // text.
    for (const char16_t* s = t;; ++s) {
      if (Reference(p + 1, pe, s, te)) return true;
      if (s == te) return false;
    }
  }
  if (t == te) return false;
  // '?' matches any one unit; other units must match exactly, with case.
  return (*p == u'?' || *p == *t) && Reference(p + 1, pe, t + 1, te);
}

TEST(Wildcard, AgreesWithRecursiveReference) {
  std::mt19937 rng(12345);
  const char16_t patternUnits[] = u"ab*?.";
  // The text alphabet has no '*' or '?', so text units are never taken as pattern syntax.
  const char16_t textUnits[] = u"ab.";
  for (int i = 0; i < 20000; ++i) {
    std::u16string p, t;
    // Patterns are 0 to 7 units long and texts 0 to 9.
    for (int n = rng() % 8; n > 0; --n) p.push_back(patternUnits[rng() % 5]);
    for (int n = rng() % 10; n > 0; --n) t.push_back(textUnits[rng() % 3]);
    // "*" and "*.*" match every text under WildcardMatch (the table has "*.*" matching "README"),
    // whereas the reference would reject "*.*" against "ab".
    bool expected = (p == u"*" || p == u"*.*") ||
                    Reference(p.data(), p.data() + p.size(), t.data(), t.data() + t.size());
    ASSERT_EQ(Matches(p, t, false), expected)
        << std::string(p.begin(), p.end()) << " ~ " << std::string(t.begin(), t.end());
  }
}

TEST(Wildcard, ManyStarsStayFast) {
  std::u16string pattern;
  // Thirty "*a" pairs then "*b" against 20000 'a' units: an exhaustive backtracking search over
  // star splits would take far too long here.
  for (int i = 0; i < 30; ++i) pattern += u"*a";
  pattern += u"*b";
  std::u16string text(20000, u'a');
  EXPECT_FALSE(Matches(pattern, text, false));
  // Appending 'b' makes it a match, here with case ignored.
  EXPECT_TRUE(Matches(pattern, text + u"b", true));
}

TEST(Wildcard, StackThatCannotGrowFailsAndLeavesResultUntouched) {
  bool m = true;
  // The first heap allocation during the call fails, so the matcher cannot grow its stack even for
  // this short input.
  QelNtTest_FailHeapAllocationAt(1);
  EXPECT_EQ(WildcardMatch(u"a*c", 3, u"abc", 3, false, &m), QEL_E_OUT_OF_MEMORY);
  // m was set to true beforehand; staying true shows the output was not written on failure.
  EXPECT_TRUE(m);
  // 0 turns the injected failure off, so the next call runs normally.
  QelNtTest_FailHeapAllocationAt(0);
  m = true;
  EXPECT_EQ(WildcardMatch(u"a*d", 3, u"abc", 3, false, &m), QEL_OK);
  EXPECT_FALSE(m);
}

}  // namespace
}  // namespace qel
