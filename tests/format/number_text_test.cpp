// Integer text of the number slots and FormatDouble, narrow and wide.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "format/number_text.h"
#include "format_test_support.h"
#include "test_output_string.h"

namespace qel {
namespace {

using testing::TestOutputString;
using testing::Widen;

// One row of the integer table: the 64-bit value, whether it is read as signed, the base, a width
// in bytes, and the exact text expected.
struct IntegerCase {
  uint64_t value;
  bool isSigned;
  uint32_t base;
  uint32_t width;
  const char* expected;
};

// Worked rows: 0xFFFFFFFF with width 1 keeps its low 8 bits, so base 16 gives "ff". In base 10,
// UINT64_MAX read as signed is -1, while read as unsigned it gives all 20 digits. Outside base 10
// the signed flag adds no minus sign: signed UINT64_MAX in octal is all sevens. Base 0 still
// yields decimal "1234".
const IntegerCase kIntegerCases[] = {
    {0xFFFFFFFFu, true, 16, 1, "ff"},
    {UINT64_MAX, true, 10, 8, "-1"},
    {UINT64_MAX, false, 10, 8, "18446744073709551615"},
    {0x8000000000000000ull, true, 10, 8, "-9223372036854775808"},
    {0, true, 10, 4, "0"},
    {0, false, 16, 4, "0"},
    {1234, true, 0, 4, "1234"},
    {UINT64_MAX, true, 16, 4, "ffffffff"},
    {UINT64_MAX, false, 16, 2, "ffff"},
    {UINT64_MAX, true, 8, 8, "1777777777777777777777"},
    {UINT64_MAX, false, 2, 8, "1111111111111111111111111111111111111111111111111111111111111111"},
    {35, false, 36, 1, "z"},
    {0xDEADBEEFCAFEull, false, 16, 8, "deadbeefcafe"},
    {4294967296ull, false, 10, 1, "4294967296"},  // width only masks outside base 10
    // Any width masks to its own number of bits: three bytes are 24 bits, none is 0 bits.
    {0xFFFFFFFFu, true, 16, 3, "ffffff"},
    {0x123456789ull, false, 8, 0, "0"},
    {UINT64_MAX, false, 16, 12, "ffffffffffffffff"},
};

// Runs the same table for char and char16_t; an ASSERT failure returns from this function and ends
// the remaining rows.
template <class Char>
void CheckIntegers() {
  for (const IntegerCase& c : kIntegerCases) {
    SCOPED_TRACE(c.expected);
    TestOutputString<Char> out;
    // The output starts non-empty, so each row also shows that integer text replaces the old
    // content rather than appending to it.
    if constexpr (sizeof(Char) == 1) out.Set("old content");
    else out.Set(u"old content");
    ASSERT_EQ(FormatIntegerText<Char>(out.Record(), c.value, c.isSigned, c.base, c.width), QEL_OK);
    // Wide results are compared with Widen of the narrow text, so one table serves both character
    // types.
    if constexpr (sizeof(Char) == 1) EXPECT_EQ(out.Value(), c.expected);
    else EXPECT_EQ(out.Value(), Widen(c.expected));
  }
}

TEST(IntegerText, Narrow) { CheckIntegers<char>(); }
TEST(IntegerText, Wide) { CheckIntegers<char16_t>(); }

// Bases 1 and 37 lie just outside 2 to 36 (36 still gives "z" above). A refused call must leave
// the output as it was.
TEST(IntegerText, BasesThatCannotBeWrittenAreRefused) {
  TestOutputString<char> out;
  out.Set("kept");
  EXPECT_EQ(FormatIntegerText<char>(out.Record(), 5, false, 1, 4), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(FormatIntegerText<char>(out.Record(), 5, false, 37, 4), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(out.Value(), "kept");
}

// The failure injected into the output's resize comes back unchanged as the result.
TEST(IntegerText, FailingResizeIsReturned) {
  TestOutputString<char> out;
  out.FailResizeAt(2, QEL_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(FormatIntegerText<char>(out.Record(), 5, false, 10, 4), QEL_E_BUFFER_TOO_SMALL);
}

// Unlike integer text, double text is appended, so the narrow output keeps its "x=" prefix. The
// digits count significant digits: 3 gives "1.23e+03", and 40 is cut to the same 21 digits that 0
// produces. Infinities print as "inf" whatever the digit count.
TEST(DoubleText, SignificantDigitsAsExponentForm) {
  struct {
    double value;
    uint32_t digits;
    const char* expected;
  } cases[] = {
      {1234.5, 3, "1.23e+03"},
      {1234.5, 1, "1e+03"},
      {1234.5, 0, "1.23450000000000000000e+03"},  // 0 - 1 wraps to the largest precision
      {-0.5, 2, "-5.0e-01"},
      {1.0, 40, "1.00000000000000000000e+00"},
      {std::numeric_limits<double>::infinity(), 5, "inf"},
      {-std::numeric_limits<double>::infinity(), 5, "-inf"},
  };
  for (const auto& c : cases) {
    TestOutputString<char> narrow;
    narrow.Set("x=");
    ASSERT_EQ(FormatDoubleText<char>(narrow.Record(), c.value, c.digits), QEL_OK);
    EXPECT_EQ(narrow.Value(), std::string("x=") + c.expected);
    TestOutputString<char16_t> wide;
    ASSERT_EQ(FormatDoubleText<char16_t>(wide.Record(), c.value, c.digits), QEL_OK);
    EXPECT_EQ(wide.Value(), Widen(c.expected));
  }
}

}  // namespace
}  // namespace qel
