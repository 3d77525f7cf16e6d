// The number parsers in 8-bit and UTF-16 forms: every rule of the base, prefix, limit, stop
// position and result, the exact overflow test, and the floating-point exponent and digit-run
// rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "format/number_parsers.h"
#include "format_test_support.h"

namespace qel {
namespace {

using testing::Widen;

// Offset meaning the parser must set the stop pointer to null; the unsigned test checks it only
// when a stop is asked for, and the double test only then too.
constexpr int kNoStop = -1;  // stop position left null

// Lets one ASCII table drive both the 8-bit and UTF-16 parsers: narrow text passes through, and
// wide text gets one code unit per byte.
template <class Char>
std::basic_string<Char> Text(const std::string& s) {
  if constexpr (sizeof(Char) == 1) return s;
  else return Widen(s);
}

// One row per ParseUnsigned call. value is what must be stored even on failure, often the digits
// read before the stop, and stop is the expected offset into text or kNoStop.
struct UnsignedCase {
  const char* text;
  uint32_t base;
  bool askStop;
  Result result;
  uint64_t value;
  int stop;
};

// Stops keep the value built so far: "778" in base 8 reads 7*8+7 = 63 and stops at index 2 on the
// '8'. Digits past 2^64-1 stop at the digit that would overflow, leaving its 19 predecessors. A
// leading sign fails even without a stop pointer and leaves 777 untouched.
const UnsignedCase kUnsignedCases[] = {
    {"", 10, true, QEL_OK, 0, kNoStop},
    {"0x1F", 0, true, QEL_OK, 31, kNoStop},
    {"0X1f", 0, false, QEL_OK, 31, kNoStop},
    {"12a", 10, true, QEL_E_INVALID_ARGUMENT, 12, 2},
    {"12a", 10, false, QEL_OK, 12, kNoStop},
    {"-5", 10, true, QEL_E_INVALID_ARGUMENT, 777, 0},
    {"-5", 10, false, QEL_E_INVALID_ARGUMENT, 777, kNoStop},
    {"+5", 10, true, QEL_E_INVALID_ARGUMENT, 0, 0},
    {"010", 0, true, QEL_OK, 10, kNoStop},
    {"0x", 16, true, QEL_E_INVALID_ARGUMENT, 0, 1},
    {"0x", 0, true, QEL_E_INVALID_ARGUMENT, 0, 1},
    {"0xff", 16, true, QEL_OK, 255, kNoStop},
    {"ff", 16, true, QEL_OK, 255, kNoStop},
    {"0x10", 10, true, QEL_E_INVALID_ARGUMENT, 0, 1},
    {"0xg", 0, true, QEL_E_INVALID_ARGUMENT, 0, 2},
    {"777", 8, true, QEL_OK, 511, kNoStop},
    {"778", 8, true, QEL_E_INVALID_ARGUMENT, 63, 2},
    {"zZ", 36, true, QEL_OK, 35 * 36 + 35, kNoStop},
    {"101", 2, true, QEL_OK, 5, kNoStop},
    {"18446744073709551615", 10, true, QEL_OK, UINT64_MAX, kNoStop},
    {"18446744073709551616", 10, true, QEL_E_INVALID_ARGUMENT, 1844674407370955161ull, 19},
    // Wraps that a "smaller than before" test misses: exact overflow detection stops them.
    {"30000000000000000000", 10, true, QEL_E_INVALID_ARGUMENT, 3000000000000000000ull, 19},
    {"30000000000000000000", 10, false, QEL_OK, 3000000000000000000ull, kNoStop},
    {"99999999999999999999", 10, true, QEL_E_INVALID_ARGUMENT, 9999999999999999999ull, 19},
    {"000000000000000000000000000042", 10, true, QEL_OK, 42, kNoStop},
    {"FFFFFFFFFFFFFFFF", 16, true, QEL_OK, UINT64_MAX, kNoStop},
    {"0x10000000000000000", 0, true, QEL_E_INVALID_ARGUMENT, 0x1000000000000000ull, 18},
    {"7777777777777777777777", 8, true, QEL_E_INVALID_ARGUMENT, 0x7FFFFFFFFFFFFFFFull, 21},
};

// Runs every unsigned row. The value starts at 777 so a missing store shows, and the stop starts
// at a bogus pointer that is never dereferenced, so leaving it alone fails both the null and the
// offset checks.
template <class Char>
void CheckUnsigned() {
  for (const UnsignedCase& c : kUnsignedCases) {
    SCOPED_TRACE(std::string(c.text) + " base " + std::to_string(c.base));
    const auto text = Text<Char>(c.text);
    uint64_t value = 777;
    const Char* stop = text.data() + 99;  // must be overwritten or reported
    // The length is passed explicitly, so the parser must not rely on a terminator.
    Result r = ParseUnsigned<Char>(&value, text.data(), static_cast<uint32_t>(text.size()), c.base,
                                   c.askStop ? &stop : nullptr);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(value, c.value);
    if (c.askStop) {
      if (c.stop == kNoStop) EXPECT_EQ(stop, nullptr);
      else EXPECT_EQ(stop, text.data() + c.stop);
    }
  }
}

// Narrow and wide forms run the identical table, so both must agree on every value and stop
// offset.
TEST(ParseUnsigned, Narrow) { CheckUnsigned<char>(); }
TEST(ParseUnsigned, Wide) { CheckUnsigned<char16_t>(); }

// Only the first 2 characters are read, so "12345" gives 12.
TEST(ParseUnsigned, LengthBoundsTheText) {
  uint64_t value = 0;
  ASSERT_EQ(ParseUnsigned<char>(&value, "12345", 2, 10, nullptr), QEL_OK);
  EXPECT_EQ(value, 12u);
  // The prefix rule looks at the length too: "0x" of length 2 is not a prefix.
  const char* stop = nullptr;
  // This matches the "0x" base-16 row. The 'x' stops the parse at offset 1 after the 0, giving 0
  // and a failure because a stop was asked for.
  EXPECT_EQ(ParseUnsigned<char>(&value, "0x5", 2, 16, &stop), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(value, 0u);
}

// width is the target size in bytes and sets the accepted range. Decimal stops at the signed
// maximum, while hex may reach the unsigned maximum: "FF" at width 1 gives 255, and
// "0xFFFFFFFFFFFFFFFF" at width 8 gives -1.
struct SignedCase {
  const char* text;
  uint32_t base;
  uint32_t width;
  Result result;
  int64_t value;
  int stop;
};

// "-129" at width 1 reads -12, and the '9' would make -129, which is below -128, so the parse
// stops at index 3 holding -12. A lone "-" succeeds with 0 and reads to the end.
const SignedCase kSignedCases[] = {
    {"", 10, 1, QEL_OK, 0, kNoStop},
    {"127", 10, 1, QEL_OK, 127, kNoStop},
    {"128", 10, 1, QEL_E_INVALID_ARGUMENT, 12, 2},
    {"-128", 10, 1, QEL_OK, -128, kNoStop},
    {"-129", 10, 1, QEL_E_INVALID_ARGUMENT, -12, 3},
    {"0xFF", 0, 1, QEL_OK, 255, kNoStop},
    {"FF", 16, 1, QEL_OK, 255, kNoStop},
    {"0x100", 0, 1, QEL_E_INVALID_ARGUMENT, 16, 4},
    {"-0x80", 0, 1, QEL_OK, -128, kNoStop},
    {"-0x81", 0, 1, QEL_E_INVALID_ARGUMENT, -8, 4},
    {"32767", 10, 2, QEL_OK, 32767, kNoStop},
    {"32768", 10, 2, QEL_E_INVALID_ARGUMENT, 3276, 4},
    {"-32768", 0, 2, QEL_OK, -32768, kNoStop},
    {"0xFFFF", 0, 2, QEL_OK, 65535, kNoStop},
    {"2147483647", 10, 4, QEL_OK, 2147483647, kNoStop},
    {"2147483648", 10, 4, QEL_E_INVALID_ARGUMENT, 214748364, 9},
    {"-2147483648", 10, 4, QEL_OK, -2147483647 - 1, kNoStop},
    {"0xFFFFFFFF", 0, 4, QEL_OK, 0xFFFFFFFFll, kNoStop},
    {"9223372036854775807", 10, 8, QEL_OK, INT64_MAX, kNoStop},
    {"9223372036854775808", 10, 8, QEL_E_INVALID_ARGUMENT, 922337203685477580ll, 18},
    {"-9223372036854775808", 10, 8, QEL_OK, INT64_MIN, kNoStop},
    {"-9223372036854775809", 10, 8, QEL_E_INVALID_ARGUMENT, -922337203685477580ll, 19},
    {"0xFFFFFFFFFFFFFFFF", 0, 8, QEL_OK, -1, kNoStop},
    {"-", 10, 4, QEL_OK, 0, kNoStop},
    {"-0x", 0, 4, QEL_E_INVALID_ARGUMENT, 0, 2},
    {"+5", 10, 4, QEL_E_INVALID_ARGUMENT, 0, 0},
    {"-12x", 10, 4, QEL_E_INVALID_ARGUMENT, -12, 3},
};

// Each row runs twice. First it runs with a stop pointer, which is always asked for here. It then
// runs without one and must return QEL_OK with the same partial value, so every failure in this
// table comes from stopping early.
template <class Char>
void CheckSigned() {
  for (const SignedCase& c : kSignedCases) {
    SCOPED_TRACE(std::string(c.text) + " width " + std::to_string(c.width));
    const auto text = Text<Char>(c.text);
    int64_t value = 777;
    const Char* stop = text.data() + 99;
    EXPECT_EQ(ParseSigned<Char>(&value, text.data(), static_cast<uint32_t>(text.size()), c.base,
                                &stop, c.width),
              c.result);
    EXPECT_EQ(value, c.value);
    if (c.stop == kNoStop) EXPECT_EQ(stop, nullptr);
    else EXPECT_EQ(stop, text.data() + c.stop);
    // Without a stop position a stopped parse succeeds with the value so far.
    value = 777;
    EXPECT_EQ(ParseSigned<Char>(&value, text.data(), static_cast<uint32_t>(text.size()), c.base,
                                nullptr, c.width),
              QEL_OK);
    EXPECT_EQ(value, c.value);
  }
}

TEST(ParseSigned, Narrow) { CheckSigned<char>(); }
TEST(ParseSigned, Wide) { CheckSigned<char16_t>(); }

// Only 1, 2, 4 and 8 are accepted; the rejection happens before anything is stored, so the value
// keeps 5.
TEST(ParseSigned, WidthMustBeAnIntegerSize) {
  int64_t value = 5;
  for (uint32_t width : {0u, 3u, 5u, 16u})
    EXPECT_EQ(ParseSigned<char>(&value, "1", 1, 10, nullptr, width), QEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(value, 5);
}

// mode 1 admits the words inf, infinity and nan, and mode 0 rejects them at offset 0. text is a
// std::string because some rows are built at run time.
struct DoubleCase {
  std::string text;
  uint32_t mode;
  bool askStop;
  Result result;
  double value;
  int stop;
};

// Comparing bit patterns makes the checks exact. It tells +0 from -0, so "1e-4294967297" must give
// +0, and it lets infinities and NaN patterns be compared directly.
uint64_t Bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

// A comma also works as the decimal point ("-2,25" is -2.25). An exponent mark with no digits is
// not consumed: "1e" stops at 1 with 1.0. 5000 threes after the point must round exactly to 1/3,
// showing extra digits only shift the scale.
std::vector<DoubleCase> DoubleCases() {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string manyThrees = "0." + std::string(5000, '3');
  const std::string bigThenSmall = "1" + std::string(5000, '0') + "e-5000";
  return {
      {"", 0, true, QEL_OK, 0.0, kNoStop},
      {"1.5", 0, true, QEL_OK, 1.5, kNoStop},
      {"-2,25", 0, true, QEL_OK, -2.25, kNoStop},
      {"+7", 0, true, QEL_OK, 7.0, kNoStop},
      {".5", 0, true, QEL_OK, 0.5, kNoStop},
      {"5.", 0, true, QEL_OK, 5.0, kNoStop},
      {"1e3", 0, true, QEL_OK, 1000.0, kNoStop},
      {"1E-3", 0, true, QEL_OK, 0.001, kNoStop},
      {"2.5e+2", 0, true, QEL_OK, 250.0, kNoStop},
      {"1e", 0, true, QEL_E_INVALID_ARGUMENT, 1.0, 1},
      {"1e+", 0, true, QEL_E_INVALID_ARGUMENT, 1.0, 1},
      {"1e", 0, false, QEL_OK, 1.0, kNoStop},
      {"1x", 0, true, QEL_E_INVALID_ARGUMENT, 1.0, 1},
      {"1x", 0, false, QEL_OK, 1.0, kNoStop},
      {"1.2.3", 0, true, QEL_E_INVALID_ARGUMENT, 1.2, 3},
      {"inf", 1, true, QEL_OK, inf, kNoStop},
      {"-Infinity", 1, true, QEL_OK, -inf, kNoStop},
      {"INFx", 1, true, QEL_E_INVALID_ARGUMENT, inf, 3},
      {"infin", 1, true, QEL_E_INVALID_ARGUMENT, inf, 3},
      {"inf", 0, true, QEL_E_INVALID_ARGUMENT, 0.0, 0},
      {"1e309", 0, true, QEL_W_FLOAT_OVERFLOW, inf, kNoStop},
      {"-1e400", 0, false, QEL_W_FLOAT_OVERFLOW, -inf, kNoStop},
      {"1" + std::string(400, '0'), 0, true, QEL_W_FLOAT_OVERFLOW, inf, kNoStop},
      // A 32-bit exponent saturates: 4294967297 is not 1.
      {"1e4294967297", 0, true, QEL_W_FLOAT_OVERFLOW, inf, kNoStop},
      {"1e-4294967297", 0, true, QEL_OK, 0.0, kNoStop},
      {"1e99999999999999999999", 0, true, QEL_W_FLOAT_OVERFLOW, inf, kNoStop},
      // Zero stays zero whatever its exponent.
      {"0e999", 0, true, QEL_OK, 0.0, kNoStop},
      {"1e-400", 0, true, QEL_OK, 0.0, kNoStop},
      // Long digit runs keep their significant digits and only move the scale.
      {manyThrees, 0, true, QEL_OK, 1.0 / 3.0, kNoStop},
      {bigThenSmall, 0, true, QEL_OK, 1.0, kNoStop},
      {"0." + std::string(400, '0') + "1e401", 0, true, QEL_OK, 1.0, kNoStop},
      {"1.7976931348623157e308", 0, true, QEL_OK, 1.7976931348623157e308, kNoStop},
      {"4.9406564584124654e-324", 0, true, QEL_OK, 4.9406564584124654e-324, kNoStop},
      {"2.2250738585072014e-308", 0, true, QEL_OK, 2.2250738585072014e-308, kNoStop},
      {"123456789012345678901234567890", 0, true, QEL_OK, 1.2345678901234568e29, kNoStop},
      {"0.1", 0, true, QEL_OK, 0.1, kNoStop},
      {"3.141592653589793", 0, true, QEL_OK, 3.141592653589793, kNoStop},
  };
}

// The stop starts at the real end of the text. With askStop false the parser receives nullptr, so
// the local must stay unchanged. Otherwise it must become null or the expected offset.
template <class Char>
void CheckDouble() {
  for (const DoubleCase& c : DoubleCases()) {
    SCOPED_TRACE(c.text.substr(0, 40) + " mode " + std::to_string(c.mode));
    const auto text = Text<Char>(c.text);
    double value = 777.0;
    const Char* stop = text.data() + text.size();  // must be cleared when nothing is left over
    EXPECT_EQ(ParseDouble<Char>(&value, text.data(), static_cast<uint32_t>(text.size()),
                                c.askStop ? &stop : nullptr, c.mode),
              c.result);
    // The stream output only prints the two values when the bits differ, to help read the failure.
    EXPECT_EQ(Bits(value), Bits(c.value)) << value << " vs " << c.value;
    if (!c.askStop) EXPECT_EQ(stop, text.data() + text.size());
    else if (c.stop == kNoStop) EXPECT_EQ(stop, nullptr);
    else EXPECT_EQ(stop, text.data() + c.stop);
  }
}

TEST(ParseDouble, Narrow) { CheckDouble<char>(); }
TEST(ParseDouble, Wide) { CheckDouble<char16_t>(); }

// Every sign spelling gives the same pattern, sign bit and quiet bit set, so a sign written before
// nan is not applied.
TEST(ParseDouble, NanWordGivesTheQuietNegativePattern) {
  for (const char* text : {"nan", "-NaN", "+nAn"}) {
    double value = 0;
    ASSERT_EQ(ParseDouble<char>(&value, text, static_cast<uint32_t>(strlen(text)), nullptr, 1), QEL_OK);
    EXPECT_EQ(Bits(value), 0xFFF8000000000000ull) << text;
  }
}

// These all fail because no digit comes before the exponent mark. The value must still be 777, so
// nothing is stored.
TEST(ParseDouble, ExponentMarkBeforeAnyDigitFailsAndStoresNothing) {
  for (const char* text : {"e5", ".e5", "-e", "+E1"}) {
    double value = 777.0;
    const char* stop = nullptr;
    EXPECT_EQ(ParseDouble<char>(&value, text, static_cast<uint32_t>(strlen(text)), &stop, 0),
              QEL_E_INVALID_ARGUMENT)
        << text;
    EXPECT_EQ(value, 777.0);
  }
}

}  // namespace
}  // namespace qel
