// What Match reports: anchoring of the whole-subject option, case folding, optional groups,
// every newline of the ANY setting, embedded zeros, and 16-bit subjects unit by unit.
#include <gtest/gtest.h>

#include "module/result.h"
#include "regex_helpers.h"

namespace qel::regex::testing {
namespace {

constexpr uint32_t kWhole = QEL_REGEX_WHOLE_SUBJECT;
constexpr uint32_t kNoCase = QEL_REGEX_CASE_INSENSITIVE;

struct Case8 {
  std::string pattern;
  uint32_t options;
  std::string subject;
  std::vector<Span> expected;  // empty: no match
};

TEST(Regex8Match, Cases) {
  using V = std::vector<Span>;
  const std::string zero("a\0b", 3);
  const Case8 cases[] = {
      // The wrapper anchors at the subject's ends, not at lines, and keeps alternatives inside.
      {"a|b", kWhole, "a", V{{0, 1}}},
      {"a|b", kWhole, "b", V{{0, 1}}},
      {"a|b", kWhole, "ab", V{}},
      {"a|b", kWhole, "a\n", V{}},
      {"a|b", kWhole, "x\na", V{}},
      {"a|ab", kWhole, "ab", V{{0, 2}}},
      {"(a)(b)?", kWhole, "a", V{{0, 1}, {0, 1}, {-1, -1}}},
      // An early (*ACCEPT) does not reach the wrapper's end: no whole-subject match.
      {"a(*ACCEPT)b", kWhole, "ab", V{}},
      {"a(*ACCEPT)b", kWhole, "a", V{{0, 1}}},
      {"x", 0, "yxy", V{{1, 2}}},
      {"ABC", kNoCase, "abc", V{{0, 3}}},
      {"ABC", 0, "abc", V{}},
      {"(a)?b", 0, "b", V{{0, 1}, {-1, -1}}},
      {"(a)|(b)", 0, "b", V{{0, 1}, {-1, -1}, {0, 1}}},
      // Dot matches line ends; ^ and $ work at every line, for every ANY newline.
      {"a.b", 0, "a\nb", V{{0, 3}}},
      {"^b", 0, "a\nb", V{{2, 3}}},
      {"^b", 0, "a\r\nb", V{{3, 4}}},
      {"^b", 0, "a\rb", V{{2, 3}}},
      {"^b", 0, "a\x0b" "b", V{{2, 3}}},
      {"^b", 0, "a\x0c" "b", V{{2, 3}}},
      {"^b", 0, "a\x85" "b", V{{2, 3}}},
      {"a$", 0, "a\r\nb", V{{0, 1}}},
      {"^$", 0, "a\r\n\r\nb", V{{3, 3}}},  // CR LF is one newline: no empty line between CR and LF
      {"\\R", 0, "a\r\nb", V{{1, 3}}},
      // A subject is matched over its full given length, zeros included.
      {"b", 0, zero, V{{2, 3}}},
      {"a\\x00b", kWhole, zero, V{{0, 3}}},
      {"^$", 0, "", V{{0, 0}}},
  };
  for (const Case8& c : cases) {
    Made<Pcre8> made;
    Create(made, c.pattern, c.options);
    ASSERT_EQ(made.result, QEL_OK) << c.pattern;
    Result r = QEL_OK;
    EXPECT_EQ(Spans(made.regex, c.subject, &r), c.expected) << c.pattern << " on " << c.subject;
    EXPECT_EQ(r, QEL_OK);
  }
}

TEST(Regex8Match, EmptySubjectMayBeNull) {
  Made<Pcre8> made;
  Create(made, "^$", 0);
  QelRegexMatch8 record{};
  ASSERT_EQ(made.regex->Match(nullptr, 0, &record), QEL_OK);
  EXPECT_EQ(record.matched, 1);
  // The match lies in the caller's (null) view: start - subject and end - subject are 0.
  EXPECT_EQ(record.start, nullptr);
  EXPECT_EQ(record.end, nullptr);
  EXPECT_EQ(made.regex->Match(nullptr, 5, &record), QEL_E_INVALID_ARGUMENT);
}

TEST(Regex16Match, UnitsAreCharactersAndSurrogatesAreTwo) {
  using V = std::vector<Span>;
  struct Case16 {
    std::u16string pattern;
    uint32_t options;
    std::u16string subject;
    V expected;
  } cases[] = {
      {u".", kWhole, u"\xD83D\xDE00", V{}},
      {u"..", kWhole, u"\xD83D\xDE00", V{{0, 2}}},
      {u"\\x{DE00}", 0, u"a\xD83D\xDE00", V{{2, 3}}},
      {u"(x)?y", 0, u"zy", V{{1, 2}, {-1, -1}}},
      {u"^b", 0, u"a\x2028" u"b", V{{2, 3}}},  // LINE SEPARATOR is an ANY newline
      {u"^b", 0, u"a\r\nb", V{{3, 4}}},
      {u"ABC", kNoCase, u"xabc", V{{1, 4}}},
      {u"a\\x{0}b", 0, std::u16string(u"za\0b", 4), V{{1, 4}}},
      {u"a|b", kWhole, u"ab", V{}},
  };
  for (const auto& c : cases) {
    Made<Pcre16> made;
    Create(made, c.pattern, c.options);
    ASSERT_EQ(made.result, QEL_OK);
    Result r = QEL_OK;
    EXPECT_EQ(Spans(made.regex, c.subject, &r), c.expected) << c.pattern.size();
    EXPECT_EQ(r, QEL_OK);
  }
}

TEST(RegexObject, RecompileReplacesAndAFailedCompileLeavesNoPattern) {
  Made<Pcre8> made;
  Create(made, "(a)(b)", 0);
  ASSERT_EQ(made.result, QEL_OK);
  EXPECT_EQ(made.regex->GetCaptureCount(), 2u);
  ASSERT_EQ(made.regex->Compile("(c)", 3, 0), QEL_OK);
  EXPECT_EQ(made.regex->GetCaptureCount(), 1u);
  Result r = QEL_OK;
  EXPECT_EQ(Spans(made.regex, std::string("abc"), &r), (std::vector<Span>{{2, 3}, {2, 3}}));

  EXPECT_EQ(made.regex->Compile("(", 1, 0), QEL_E_MALFORMED);
  EXPECT_EQ(made.regex->GetCaptureCount(), 0u);
  QelRegexMatch8 record{};
  EXPECT_EQ(made.regex->Match("abc", 3, &record), QEL_E_REGEX);
}

TEST(RegexObject, ManyGroupsUseAHeapVector) {
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "(.)";
  Made<Pcre8> made;
  Create(made, pattern, kWhole);
  ASSERT_EQ(made.result, QEL_OK);
  std::string subject(40, 'q');
  Result r = QEL_OK;
  auto spans = Spans(made.regex, subject, &r);
  ASSERT_EQ(spans.size(), 41u);
  EXPECT_EQ(spans[40], Span(39, 40));
}

}  // namespace
}  // namespace qel::regex::testing
