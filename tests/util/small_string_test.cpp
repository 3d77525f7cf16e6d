// WideString and NarrowString: inline and heap storage, growth, editing operations, failures
// that keep the content, and swap across inline and heap contents.
#include <gtest/gtest.h>

#include <string>

#include "platform/nt_test_hooks.h"
#include "util/narrow_string.h"
#include "util/wide_string.h"

namespace qel {
namespace {

// Copies exactly Length() units starting at Text(), so every comparison below sees only the
// counted content, never the terminator or any spare capacity.
std::u16string Str(const WideString& s) { return std::u16string(s.Text(), s.Length()); }

TEST(WideString, FreshStringIsEmptyAndTerminated) {
  WideString s;
  EXPECT_EQ(s.Length(), 0u);
  ASSERT_NE(s.Text(), nullptr);
  EXPECT_EQ(s.Text()[0], 0);
  // Element(0) on an empty string reads the same terminator that Text() shows, so Text() is
  // non-null and terminated before anything is assigned.
  EXPECT_EQ(s.Element(0)[0], 0);
  EXPECT_EQ(s.Find(u"a", 1, 0), WideString::kNotFound);
}

TEST(WideString, InlineUpToSixteenUnitsWithTerminator) {
  // The live-block count taken before the string exists lets the check below prove that a 15-unit
  // Assign stays in the inline area without allocating.
  int32_t blocks = QelNtTest_LiveHeapBlocks();
  WideString s;
  ASSERT_EQ(s.Assign(u"123456789012345", 15), QEL_OK);
  EXPECT_TRUE(s.UsesInlineArea());
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), blocks);
  EXPECT_EQ(s.Text()[15], 0);
  // Sixteen units plus the terminator need 17 slots, one more than the inline area holds, so this
  // Assign moves to a single heap block; kZeroTerminated makes Assign measure the length itself.
  ASSERT_EQ(s.Assign(u"1234567890123456", kZeroTerminated), QEL_OK);
  EXPECT_FALSE(s.UsesInlineArea());
  EXPECT_EQ(s.Capacity(), 17u);  // assign reserves exactly
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), blocks + 1);
  EXPECT_EQ(Str(s), u"1234567890123456");
  // Back to a short text: the heap block is kept (no shrink), and freed with the string.
  ASSERT_EQ(s.Assign(u"ab", 2), QEL_OK);
  EXPECT_EQ(Str(s), u"ab");
}

TEST(WideString, AppendsGrowByHalf) {
  WideString s;
  std::u16string expected;
  uint32_t growths = 0, last = 0;
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(s.Append(u"xyz", 3), QEL_OK);
    expected += u"xyz";
    // Counts each distinct capacity seen, so the total stays small only if every growth adds about
    // half the capacity rather than just the 3 units one append needs.
    if (s.Capacity() != last) ++growths, last = s.Capacity();
  }
  EXPECT_EQ(Str(s), expected);
  EXPECT_LT(growths, 12u);  // 600 units: about log1.5(600/16) moves, not one per append
  EXPECT_EQ(s.Text()[s.Length()], 0);
}

TEST(WideString, FailuresKeepTheContent) {
  WideString s;
  ASSERT_EQ(s.Assign(u"short", 5), QEL_OK);
  // Arms the hook so that the allocation this Append needs fails; the string must still read
  // "short" afterwards.
  QelNtTest_FailHeapAllocationAt(1);
  EXPECT_EQ(s.Append(u"-and-now-much-longer", kZeroTerminated), QEL_E_OUT_OF_MEMORY);
  EXPECT_EQ(Str(s), u"short");
  QelNtTest_FailHeapAllocationAt(1);
  // WritableBuffer reports a failed allocation by returning nullptr, not a Result.
  EXPECT_EQ(s.WritableBuffer(100), nullptr);
  EXPECT_EQ(Str(s), u"short");
  QelNtTest_FailHeapAllocationAt(1);
  EXPECT_EQ(s.Assign(std::u16string(40, u'q').data(), 40), QEL_E_OUT_OF_MEMORY);
  EXPECT_EQ(Str(s), u"short");
  // A reservation this large is expected to fail with out-of-memory as well, leaving the content
  // alone.
  EXPECT_EQ(s.Reserve(0x7FFFFFFF, true), QEL_E_OUT_OF_MEMORY);
  QelNtTest_FailHeapAllocationAt(0);
}

TEST(WideString, InsertEraseSubstring) {
  WideString s;
  ASSERT_EQ(s.Insert(5, u"def", 3), QEL_OK);  // index cut to the (empty) length
  ASSERT_EQ(s.Insert(0, u"abc", 3), QEL_OK);
  // Index 6 is the end of "abcdef", so this insert appends.
  ASSERT_EQ(s.Insert(6, u"!", 1), QEL_OK);
  EXPECT_EQ(Str(s), u"abcdef!");
  s.Erase(6, 1);
  // kZeroTerminated as the count erases everything from index 3 to the end, as the count of 100
  // below does.
  s.Erase(3, kZeroTerminated);
  EXPECT_EQ(Str(s), u"abc");
  ASSERT_EQ(s.Assign(u"abcdef", 6), QEL_OK);
  s.Erase(1, 100);
  EXPECT_EQ(Str(s), u"a");

  ASSERT_EQ(s.Assign(u"hello world", kZeroTerminated), QEL_OK);
  WideString other;
  // The count of 100 is cut to the 5 units left after index 6, giving "world".
  ASSERT_EQ(s.SubstringInto(other, 6, 100), QEL_OK);
  EXPECT_EQ(Str(other), u"world");
  ASSERT_EQ(s.SubstringInto(s, 2, 3), QEL_OK);  // into itself
  EXPECT_EQ(Str(s), u"llo");
}

TEST(WideString, SourcesInsideTheStringItself) {
  WideString s;
  ASSERT_EQ(s.Assign(u"0123456789", 10), QEL_OK);
  // Insert part of itself across the insertion point, forcing a move to the heap.
  ASSERT_EQ(s.Insert(5, s.Text() + 3, 5), QEL_OK);
  EXPECT_EQ(Str(s), u"01234" u"34567" u"56789");
  // The source is the string's own text, so it must stay readable while the string grows from 15
  // to 30 units.
  ASSERT_EQ(s.Append(s.Text(), s.Length()), QEL_OK);
  EXPECT_EQ(Str(s), u"012343456756789012343456756789");
  // Assigns from a range inside the current content: units 5 to 9 of the 30-unit text are "34567".
  ASSERT_EQ(s.Assign(s.Text() + 5, 5), QEL_OK);
  EXPECT_EQ(Str(s), u"34567");
}

TEST(WideString, FindAndCompare) {
  WideString s;
  ASSERT_EQ(s.Assign(u"abcabc", 6), QEL_OK);
  // Find(pattern, patternLength, start) returns the first match at or after start; from 2 the next
  // "bc" is at 4, and from 5 only "c" remains, so nothing matches.
  EXPECT_EQ(s.Find(u"bc", 2, 0), 1u);
  EXPECT_EQ(s.Find(u"bc", 2, 2), 4u);
  EXPECT_EQ(s.Find(u"bc", 2, 5), WideString::kNotFound);
  // An empty pattern matches at the start position itself, here 3.
  EXPECT_EQ(s.Find(u"", 0, 3), 3u);
  // Start 7 is past the length 6, so even a pattern present in the text is not found.
  EXPECT_EQ(s.Find(u"a", 1, 7), WideString::kNotFound);
  WideString ab;
  ASSERT_EQ(ab.Assign(u"ab", 2), QEL_OK);
  // Compare returns -1, 0 or 1 in lexicographic order; "ab" is a prefix of "abc" and so sorts
  // before it.
  EXPECT_EQ(ab.Compare(u"abc", 3), -1);
  EXPECT_EQ(ab.Compare(u"ab", kZeroTerminated), 0);
  EXPECT_EQ(ab.Compare(u"a", 1), 1);
  EXPECT_EQ(ab.Compare(u"b", 1), -1);
}

TEST(WideString, ReplaceAll) {
  struct Case {
    std::u16string text, pattern, replacement, expected;
    Result result;
  } cases[] = {
      {u"aaa", u"aa", u"b", u"ba", QEL_OK},
      {u"abc", u"x", u"y", u"abc", QEL_S_NOTHING_REPLACED},
      {u"a.b.c", u".", u"::", u"a::b::c", QEL_OK},
      {u"xx", u"x", u"xx", u"xxxx", QEL_OK},  // search goes on after the replacement
      {u"abab", u"ab", u"", u"", QEL_OK},
      {u"abc", u"", u"z", u"abc", QEL_E_INVALID_ARGUMENT},
  };
  for (const auto& c : cases) {
    WideString s;
    ASSERT_EQ(s.Assign(c.text.data(), static_cast<uint32_t>(c.text.size())), QEL_OK);
    // Matches do not overlap: in "aaa" the search resumes at index 2 after the first "aa", giving
    // "ba"; no match returns the success code QEL_S_NOTHING_REPLACED, and an empty pattern is
    // refused with the text unchanged.
    EXPECT_EQ(s.ReplaceAll(c.pattern.data(), static_cast<uint32_t>(c.pattern.size()),
                           c.replacement.data(), static_cast<uint32_t>(c.replacement.size())),
              c.result);
    EXPECT_EQ(Str(s), c.expected);
  }
  // A failure part-way keeps the original.
  WideString s;
  ASSERT_EQ(s.Assign(u"a-b-c-d-e-f-g-h", kZeroTerminated), QEL_OK);
  // Replacing seven hyphens with nine units each grows 15 units to 15 - 7 + 63 = 71; failing that
  // allocation must leave the original text.
  QelNtTest_FailHeapAllocationAt(1);
  EXPECT_EQ(s.ReplaceAll(u"-", 1, u"=========", 9), QEL_E_OUT_OF_MEMORY);
  EXPECT_EQ(Str(s), u"a-b-c-d-e-f-g-h");
}

TEST(WideString, WritableBufferAndCommit) {
  WideString s;
  char16_t* p = s.WritableBuffer(20);
  ASSERT_NE(p, nullptr);
  // The buffer comes back already terminated at index 20, past the 20 writable units.
  EXPECT_EQ(p[20], 0);
  std::u16string text = u"written";
  std::copy(text.begin(), text.end(), p);
  p[7] = 0;
  // kZeroTerminated makes CommitLength scan for the terminator written at p[7], so the length
  // becomes 7.
  ASSERT_EQ(s.CommitLength(kZeroTerminated), QEL_OK);
  EXPECT_EQ(Str(s), u"written");
  ASSERT_EQ(s.CommitLength(3), QEL_OK);
  EXPECT_EQ(Str(s), u"wri");
  // A length beyond the 20 units the buffer was given is refused, and the length stays 3.
  EXPECT_EQ(s.CommitLength(21), QEL_E_INVALID_ARGUMENT);
  // With kZeroTerminated, WritableBuffer returns the current text and leaves the length as it is.
  EXPECT_EQ(s.WritableBuffer(kZeroTerminated), s.Text());
  EXPECT_EQ(s.Length(), 3u);
}

TEST(WideString, SwapInlineAndHeapContents) {
  WideString a, b;
  ASSERT_EQ(a.Assign(u"inline", kZeroTerminated), QEL_OK);
  ASSERT_EQ(b.Assign(u"this text lives on the heap", kZeroTerminated), QEL_OK);
  // The heap text moves to a, while "inline" must be copied into b's own inline area, not left
  // pointing into a.
  a.Swap(b);
  EXPECT_EQ(Str(a), u"this text lives on the heap");
  EXPECT_EQ(Str(b), u"inline");
  EXPECT_TRUE(b.UsesInlineArea());
  // b's text must be in b's own inline area, not in a's.
  ASSERT_EQ(a.Assign(u"overwrite", kZeroTerminated), QEL_OK);
  EXPECT_EQ(Str(b), u"inline");
  WideString c;
  ASSERT_EQ(c.Assign(u"other inline", kZeroTerminated), QEL_OK);
  // Swapping two inline contents copies each text into the other's inline area.
  b.Swap(c);
  EXPECT_EQ(Str(b), u"other inline");
  EXPECT_EQ(Str(c), u"inline");
}

TEST(NarrowString, GrowsExactly) {
  NarrowString s;
  ASSERT_EQ(s.Assign("0123456789abcdef", kZeroTerminated), QEL_OK);
  EXPECT_EQ(s.Capacity(), 17u);
  // Unlike WideString's appends, NarrowString grows by exactly what is needed: 17 slots for 16
  // chars, then 18 for one more.
  ASSERT_EQ(s.Append("!", 1), QEL_OK);
  EXPECT_EQ(s.Capacity(), 18u);
  EXPECT_EQ(std::string(s.Text()), "0123456789abcdef!");
  char* p = s.WritableBuffer(2);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(s.CommitLength(kZeroTerminated), QEL_OK);
  // Committing by terminator yields "01", so WritableBuffer(2) left a terminator at index 2 of the
  // existing text.
  EXPECT_EQ(std::string(s.Text()), "01");
}

TEST(SmallString, NoLeaksAcrossOperations) {
  int32_t blocks = QelNtTest_LiveHeapBlocks();
  {
    WideString a, b;
    ASSERT_EQ(a.Assign(std::u16string(100, u'x').data(), 100), QEL_OK);
    ASSERT_EQ(b.Assign(std::u16string(50, u'y').data(), 50), QEL_OK);
    ASSERT_EQ(a.ReplaceAll(u"x", 1, u"zz", 2), QEL_OK);
    a.Swap(b);
    ASSERT_EQ(b.SubstringInto(a, 3, 10), QEL_OK);
  }
  // Every block allocated by the assigns, replacement, swap and substring inside the scope must be
  // freed when both strings are destroyed.
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), blocks);
}

}  // namespace
}  // namespace qel
