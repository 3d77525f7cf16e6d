// The support library's heap strings: editing, growth failures that keep the content, swap,
// and their output records filled by the library's conversions (with and without a hint).
#include "platform/sysx_strings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/nt_test_hooks.h"
#include "text/charset.h"

namespace {

std::u16string Str(const QelUtf16CharHeapBuffer& b) {
  return std::u16string(b.GetValue(), b.GetSize());
}

TEST(HeapBuffer, AssignAppendResizeAndTerminator) {
  QelUtf16CharHeapBuffer b;
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.GetValue()[0], 0);
  EXPECT_EQ(b.GetBuffer(), nullptr);
  ASSERT_EQ(b.Assign(u"hello", 0xFFFFFFFFu), QEL_OK);
  ASSERT_EQ(b.Append(u", world", 7), QEL_OK);
  EXPECT_EQ(Str(b), u"hello, world");
  EXPECT_EQ(b[12], 0);
  b[0] = u'H';
  ASSERT_EQ(b.Resize(5), QEL_OK);
  EXPECT_EQ(Str(b), u"Hello");
  EXPECT_EQ(b.GetValue()[5], 0);
  ASSERT_EQ(b.Resize(7), QEL_OK);  // new units are zero
  EXPECT_EQ(b[5], 0);
  EXPECT_EQ(b[6], 0);
  ASSERT_EQ(b.Append(b.GetValue(), 2), QEL_OK);  // from itself
  EXPECT_EQ(Str(b), std::u16string(u"Hello\0\0He", 9));
  ASSERT_EQ(b.Assign(nullptr, 0), QEL_OK);
  EXPECT_TRUE(b.IsEmpty());
}

TEST(HeapBuffer, FailedGrowthKeepsContent) {
  QelMbCharHeapBuffer b;
  ASSERT_EQ(b.Assign("keep", 4), QEL_OK);
  QelNtTest_FailHeapAllocationAt(1);
  EXPECT_EQ(b.Append(std::string(100, 'x').c_str(), 100), QEL_E_OUT_OF_MEMORY);
  EXPECT_EQ(std::string(b.GetValue()), "keep");
  EXPECT_EQ(b.ReserveElements(0x7FFFFFFFu), QEL_E_OUT_OF_MEMORY);
  ASSERT_EQ(b.ReserveElements(1000), QEL_OK);
  int32_t blocks = QelNtTest_LiveHeapBlocks();
  ASSERT_EQ(b.Append(std::string(900, 'y').c_str(), 900), QEL_OK);  // no new block
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), blocks);
}

TEST(HeapBuffer, SwapKeepsEachRecordOnItsOwnObject) {
  QelUtf16CharHeapBuffer a, b;
  ASSERT_EQ(a.Assign(u"first", 5), QEL_OK);
  ASSERT_EQ(b.Assign(u"second one", 10), QEL_OK);
  a.Swap(b);
  EXPECT_EQ(Str(a), u"second one");
  EXPECT_EQ(Str(b), u"first");
  // Writing through a's record changes a, not b.
  ASSERT_EQ(QelMutableStringRefResize(a.GetInternal(), 6), QEL_OK);
  EXPECT_EQ(Str(a), u"second");
  EXPECT_EQ(Str(b), u"first");
}

TEST(HeapBuffer, RecordsTakeConversionsWithAndWithoutHint) {
  QelUtf16CharHeapBuffer wide;
  qel::OutputText16 w(wide.GetInternal());
  const char* utf8 = "gr\xC3\xBC\xC3\x9F dich";
  ASSERT_EQ(qel::ToUtf16(w, reinterpret_cast<const uint8_t*>(utf8), 11, 4), QEL_OK);
  EXPECT_EQ(Str(wide), u"gr\u00FC\u00DF dich");
  uint32_t hinted = 0;
  bool exact = false;
  ASSERT_TRUE(QelMutableStringRefHint(wide.GetInternal(), &hinted, &exact));
  EXPECT_TRUE(exact);  // no working size set: the conversion sized exactly

  // UTF-8 never has more UTF-16 units than bytes: a working size that needs one pass.
  wide.SetWorkingSizeHint(11);
  ASSERT_EQ(qel::ToUtf16(w, reinterpret_cast<const uint8_t*>(utf8), 11, 4), QEL_OK);
  EXPECT_EQ(Str(wide), u"gr\u00FC\u00DF dich");
  EXPECT_EQ(wide.GetValue()[wide.GetSize()], 0);

  QelMbCharHeapBuffer narrow;
  qel::OutputText8 n(narrow.GetInternal());
  ASSERT_EQ(qel::FromUtf16(n, wide.GetValue(), wide.GetSize(), 2), QEL_OK);
  EXPECT_EQ(std::string(narrow.GetValue()), "gr\x81\xE1 dich");
}

TEST(HeapBuffer, NoLeaks) {
  int32_t blocks = QelNtTest_LiveHeapBlocks();
  {
    QelUtf16CharHeapBuffer a;
    QelMbCharHeapBuffer b;
    ASSERT_EQ(a.Assign(u"x", 1), QEL_OK);
    ASSERT_EQ(b.ReserveElements(64), QEL_OK);
  }
  EXPECT_EQ(QelNtTest_LiveHeapBlocks(), blocks);
}

}  // namespace
