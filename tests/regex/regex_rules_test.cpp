// Patterns the library refuses, the compiled-block check, and the creating operation.
#include <gtest/gtest.h>
#include <pcre.h>

#include <cstring>
#include <vector>

#include "module/heap.h"
#include "module/result.h"
#include "platform/nt_test_hooks.h"
#include "regex_helpers.h"

namespace qel::regex::testing {
namespace {

TEST(RegexRules, RefusedPatterns) {
  struct Case {
    std::string pattern;
    uint32_t options;
  } cases[] = {
      {"a)|.*(?:", QEL_REGEX_WHOLE_SUBJECT},  // would escape the wrapper
      {"a)|(?:b", QEL_REGEX_WHOLE_SUBJECT},
      {"a)|.*(?:", 0},
      {"\\p{L}", 0},
      {"[\\P{Lu}]", 0},
      {"a\\X", 0},
      {"(*UCP)\\w", 0},
      {"(*CRLF)(*UCP)a", 0},
      {"(*UTF8)a", 0},  // UTF can never be switched on
      {"(*UTF)a", 0},
      {std::string("a\0b", 3), 0},
      {std::string("\0", 1), QEL_REGEX_WHOLE_SUBJECT},
      {"a\\", QEL_REGEX_WHOLE_SUBJECT},
      {"a\\Q)", QEL_REGEX_WHOLE_SUBJECT},
      {"(?x)a#", QEL_REGEX_WHOLE_SUBJECT},
      {"[", 0},
  };
  // Each refused pattern must fail with QEL_E_MALFORMED and deliver no object. The cases include
  // Unicode properties and \X, UCP and UTF start verbs, embedded zeros, and, under the
  // whole-subject option, text that would close or swallow the wrapper's group.
  for (const auto& c : cases) {
    Made<Pcre8> made;
    Create(made, c.pattern, c.options);
    EXPECT_EQ(made.result, QEL_E_MALFORMED) << c.pattern;
    EXPECT_EQ(made.regex, nullptr);
  }
  // The same rules hold for 16-bit patterns.
  for (const std::u16string& p : {std::u16string(u"\\p{L}"), std::u16string(u"(*UCP)a"),
                                  std::u16string(u"a\0", 2), std::u16string(u"(*UTF16)a")}) {
    Made<Pcre16> made;
    Create(made, p, 0);
    EXPECT_EQ(made.result, QEL_E_MALFORMED);
  }
}

TEST(RegexRules, LookalikesThatAreAccepted) {
  struct Case {
    std::string pattern;
    std::string subject;
  } cases[] = {
      {"\\\\p", "\\p"},          // an escaped backslash, then a plain p
      {"\\Qa\\pb\\E", "a\\pb"},  // literal text
      {"(*CRLF)^b", "a\r\nb"},
      {"a(*UCP)", "a(*UCP)"},  // not a start verb: PCRE itself refuses it
  };
  for (const auto& c : cases) {
    Made<Pcre8> made;
    Create(made, c.pattern, 0);
    // This case is the one lookalike that PCRE itself refuses, so it is checked for
    // QEL_E_MALFORMED and not matched.
    if (c.pattern == "a(*UCP)") {
      EXPECT_EQ(made.result, QEL_E_MALFORMED);
      continue;
    }
    ASSERT_EQ(made.result, QEL_OK) << c.pattern;
    Result r = QEL_OK;
    EXPECT_FALSE(Spans(made.regex, c.subject, &r).empty()) << c.pattern;
  }
}

// CheckCompiledBlock accepts a block compiled for its own width. It refuses the other width, a
// copy with its first four bytes reversed, and a copy with those bytes overwritten.
TEST(CompiledBlock, WrongMagicByteOrderOrWidthIsARegexError) {
  const char* error = nullptr;
  int offset = 0;
  pcre* code8 = pcre_compile("(a)b", 0, &error, &offset, nullptr);
  pcre16* code16 = pcre16_compile(reinterpret_cast<PCRE_SPTR16>(u"(a)b"), 0, &error, &offset,
                                  nullptr);
  ASSERT_TRUE(code8 && code16);
  EXPECT_EQ(CheckCompiledBlock<Pcre8>(code8), QEL_OK);
  EXPECT_EQ(CheckCompiledBlock<Pcre16>(code16), QEL_OK);
  EXPECT_EQ(CheckCompiledBlock<Pcre8>(code16), QEL_E_REGEX);
  EXPECT_EQ(CheckCompiledBlock<Pcre16>(code8), QEL_E_REGEX);

  size_t size = 0;
  // PCRE_INFO_SIZE gives the compiled block's size, so the copy holds the whole block, not just
  // its first bytes.
  ASSERT_EQ(pcre_fullinfo(code8, nullptr, PCRE_INFO_SIZE, &size), 0);
  std::vector<uint8_t> copy(reinterpret_cast<uint8_t*>(code8),
                            reinterpret_cast<uint8_t*>(code8) + size);
  std::swap(copy[0], copy[3]);
  std::swap(copy[1], copy[2]);  // the magic number byte-swapped
  EXPECT_EQ(CheckCompiledBlock<Pcre8>(copy.data()), QEL_E_REGEX);
  std::memset(copy.data(), 0x5A, 4);
  EXPECT_EQ(CheckCompiledBlock<Pcre8>(copy.data()), QEL_E_REGEX);
  pcre_free(code8);
  pcre16_free(code16);
}

TEST(CreateRegex, ReceiverVersionLibraryHeapAndNoLeaks) {
  qel::testing::TestReceiver tooNew(2);
  // A receiver built with version 2 is refused by both widths with QEL_E_NOT_SUPPORTED.
  EXPECT_EQ(CreateRegex8(tooNew.Get(), "a", 1, 0), QEL_E_NOT_SUPPORTED);
  EXPECT_EQ(CreateRegex16(tooNew.Get(), u"a", 1, 0), QEL_E_NOT_SUPPORTED);

  // The live heap block count at this point; every path below must return to it.
  const int32_t live = QelNtTest_LiveHeapBlocks();
  qel::testing::TestReceiver receiver;
  ASSERT_EQ(CreateRegex16(receiver.Get(), u"(a)", 3, 0), QEL_OK);
  EXPECT_EQ(receiver.allocations, 0);  // the receiver's allocator is not used
  auto* regex = receiver.Object<Regex16Interface>();
  ASSERT_NE(regex, nullptr);
  // Cast gives back the same object for the 16-bit interface and null for the 8-bit one.
  EXPECT_EQ(regex->Cast(QEL_IID_REGEX16, 1, nullptr), regex);
  EXPECT_EQ(regex->Cast(QEL_IID_REGEX8, 1, nullptr), nullptr);
  regex->Destroy(&kLibraryHeap);
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), live);

  // A compile failure and a failing Deliver hand nothing out and leave nothing behind.
  qel::testing::TestReceiver failing;
  EXPECT_EQ(CreateRegex8(failing.Get(), "(", 1, 0), QEL_E_MALFORMED);
  // The receiver's Deliver returns this status, and CreateRegex8 must pass it back, deliver
  // nothing and free what it made.
  failing.deliverResult = static_cast<Result>(0xE0010555u);
  EXPECT_EQ(CreateRegex8(failing.Get(), "a", 1, 0), static_cast<Result>(0xE0010555u));
  EXPECT_EQ(failing.delivered, nullptr);
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), live);

  // Every allocation of a creation failing in turn gives out of memory and leaks nothing.
  for (uint32_t n = 1; n <= 8; ++n) {
    qel::testing::TestReceiver sweep;
    QelNtTest_FailHeapAllocationAt(n);
    Result r = CreateRegex8(sweep.Get(), "(a)|b", 5, QEL_REGEX_WHOLE_SUBJECT);
    // Disarming before Destroy and before the next pass keeps the fault from landing on a later
    // allocation.
    QelNtTest_FailHeapAllocationAt(0);
    if (r == QEL_OK) {
      sweep.Object<Regex8Interface>()->Destroy(&kLibraryHeap);
    } else {
      EXPECT_EQ(r, QEL_E_OUT_OF_MEMORY) << n;
    }
    EXPECT_EQ(QelNtTest_LiveHeapBlocks(), live) << n;
  }
}

}  // namespace
}  // namespace qel::regex::testing
