// Differential sweeps against the C library: generated directives through the engine and
// glibc's snprintf (for the conversions both share, inside the documented limits and outside
// the documented differences), and generated numbers through the parsers and
// strtoull/strtod. The floating-point parser's last-bit disagreements are counted and
// reported; they must stay within one unit in the last place and rare.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "format/format_engine.h"
#include "format/number_parsers.h"
#include "format_test_support.h"
#include "test_output_string.h"

namespace qel {
namespace {

using testing::TestOutputString;
using testing::Words;

// vsnprintf returns the length of the full output; a negative return becomes a marker string, so
// the comparison fails visibly. The format attribute lets the compiler check calls against their
// arguments.
std::string CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string CFormat(const char* format, ...) {
  char buffer[1024];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  return n < 0 ? std::string("<error>") : std::string(buffer, static_cast<size_t>(n));
}

// One seeded Mersenne Twister draws both the directive's shape and its argument values, so each
// run of the sweep sees the same sequence.
class DirectiveGenerator {
 public:
  explicit DirectiveGenerator(uint32_t seed) : rng_(seed) {}

  // A directive for `conversion` with flags, width and precision the two engines agree on.
  std::string Make(char conversion, const char* modifier) {
    // Each allowed flag is added with a chance of 1 in 4, in fixed order; a width of 0 to 24 and a
    // precision each appear half the time. Precision runs 0..20 for floating point, 0..11 for
    // strings and 0..32 otherwise, giving for example "%-#12.5x".
    std::string d = "%";
    const bool isString = conversion == 's';
    const bool isChar = conversion == 'c';
    const bool isFloat = std::strchr("eEfgG", conversion) != nullptr;
    const bool isSigned = conversion == 'd' || conversion == 'i';
    if (!isChar) {
      // `#` is undefined in C for d, i, u and s; `0` for s; c takes no flags here at all.
      const char* flags = isString ? "-" : (isSigned || conversion == 'u') ? "-+ 0" : "-+ 0#";
      for (const char* f = flags; *f != 0; ++f)
        if (Pick(4) == 0) d += *f;
      if (Pick(2) == 0) d += std::to_string(Pick(25));
      if (Pick(2) == 0) d += "." + std::to_string(Pick(isFloat ? 21 : isString ? 12 : 33));
    }
    d += modifier;
    d += conversion;
    return d;
  }
  // Uniform over 0..n-1; callers pass an n of at least 1.
  uint32_t Pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  // Four classes with equal chance: 0..19, negatives down to -999 as two's-complement 64-bit
  // values, 32-bit values, and full 64-bit values built from two 32-bit draws.
  uint64_t Integer() {
    switch (Pick(4)) {
      case 0: return Pick(20);
      case 1: return static_cast<uint64_t>(-static_cast<int64_t>(Pick(1000)));
      case 2: return rng_() & 0xFFFFFFFFu;
      default: return (static_cast<uint64_t>(rng_()) << 32) ^ rng_();
    }
  }
  // Thousandths up to about ±2.1 million, positives scaled by 2^-100..2^99, negatives by
  // 2^-1000..2^899, and random bit patterns; a non-finite pattern is replaced by 0.5, so only
  // finite values are compared.
  double Double() {
    switch (Pick(4)) {
      case 0: return static_cast<double>(static_cast<int32_t>(rng_())) / 1000.0;
      case 1: return std::ldexp(static_cast<double>(rng_()), static_cast<int>(Pick(200)) - 100);
      case 2: return -std::ldexp(static_cast<double>(rng_()), static_cast<int>(Pick(1900)) - 1000);
      default: {
        uint64_t bits = (static_cast<uint64_t>(rng_()) << 32) ^ rng_();
        double d;
        std::memcpy(&d, &bits, 8);
        return std::isfinite(d) ? d : 0.5;
      }
    }
  }

 private:
  std::mt19937 rng_;
};

// A failing call becomes "<failed N>", which shows the code in the mismatch report.
std::string Engine(const std::string& format, const Words& w) {
  TestOutputString<char> out;
  Result r = FormatToBuffer(0, out.Record(), format.c_str(), w.Data());
  return r < 0 ? "<failed " + std::to_string(r) + ">" : out.Value();
}

// The same directive through the writer and through wide output (whose %s takes UTF-16): all
// three must agree with the narrow record.
std::string OtherSinks(const std::string& format, const Words& narrowWords, const Words& wideWords) {
  testing::RecordingWriter<char> writer;
  if (FormatToWriter(0, writer.Writer(), format.c_str(), narrowWords.Data()) < 0) return "<writer failed>";
  TestOutputString<char16_t> wide;
  if (FormatToBufferW(0, wide.Record(), testing::Widen(format).c_str(), wideWords.Data()) < 0)
    return "<wide failed>";
  // Each UTF-16 unit is cut to one byte; the generated characters, strings and numbers are all
  // ASCII, so nothing is lost.
  std::string narrowed;
  for (char16_t c : wide.Value()) narrowed.push_back(static_cast<char>(c));
  return writer.Text() == narrowed ? narrowed : "<writer \"" + writer.Text() + "\" wide \"" + narrowed + "\">";
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
TEST(Differential, DirectivesAgainstSnprintf) {
  DirectiveGenerator gen(20261212);
  int compared = 0, differing = 0;
  const char* integerModifiers[] = {"", "hh", "h", "l", "ll", "I64"};
  for (int i = 0; i < 60000; ++i) {
    const char conversion = "diuoxXeEfgGcs"[gen.Pick(13)];
    const bool isInteger = std::strchr("diuoxX", conversion) != nullptr;
    // Only integer conversions take a size modifier; floating point, c and s get none.
    const char* modifier = isInteger ? integerModifiers[gen.Pick(6)] : "";
    const std::string directive = gen.Make(conversion, modifier);
    // glibc spells the 64-bit modifier "ll".
    std::string cDirective = directive;
    if (size_t at = cDirective.find("I64"); at != std::string::npos) cDirective.replace(at, 3, "ll");
    const std::string format = "<" + directive + ">";
    const std::string cFormat = "<" + cDirective + ">";
    Words w, wideWords;
    std::string expected;
    if (isInteger) {
      const uint64_t v = gen.Integer();
      const bool wide64 = std::strcmp(modifier, "ll") == 0 || std::strcmp(modifier, "I64") == 0;
      // ll and I64 pass the full 64-bit value. Otherwise the engine gets the low 32 bits as one
      // word and snprintf gets the same bits as an int, and each side applies h or hh itself.
      if (wide64) {
        w.L(v);
        expected = CFormat(cFormat.c_str(), static_cast<long long>(v));
      } else {
        w.U(static_cast<uint32_t>(v));
        expected = CFormat(cFormat.c_str(), static_cast<int>(v));
      }
    } else if (conversion == 'c') {
      // Printable ASCII, 0x20 to 0x7E.
      const int c = 0x20 + static_cast<int>(gen.Pick(95));
      w.U(static_cast<uint32_t>(c));
      expected = CFormat(cFormat.c_str(), c);
    } else if (conversion == 's') {
      static const char* kStrings[] = {"", "a", "hello", "a longer string than most widths"};
      static const char16_t* kWideStrings[] = {u"", u"a", u"hello", u"a longer string than most widths"};
      // One index into both tables gives the same text for narrow and wide output.
      const uint32_t pick = gen.Pick(4);
      w.P(kStrings[pick]);
      wideWords.P(kWideStrings[pick]);
      expected = CFormat(cFormat.c_str(), kStrings[pick]);
    } else {
      const double d = gen.Double();
      w.D(d);
      expected = CFormat(cFormat.c_str(), d);
    }
    ++compared;
    // Only %s needs a different argument for wide output, where it takes a UTF-16 pointer.
    if (conversion != 's') wideWords = w;
    const std::string actual = Engine(format, w);
    const std::string others = OtherSinks(format, w, wideWords);
    // Disagreement among the engine's own sinks is checked first, so a snprintf mismatch is
    // reported only when all three sinks agree; after ten failures, further differences are only
    // counted.
    if (others != actual) {
      ++differing;
      if (differing <= 10) ADD_FAILURE() << format << ": record \"" << actual << "\", " << others;
    } else if (actual != expected) {
      ++differing;
      if (differing <= 10) ADD_FAILURE() << format << ": engine \"" << actual << "\", snprintf \"" << expected << "\"";
    }
  }
  std::printf("directives compared with snprintf: %d, differing: %d\n", compared, differing);
  EXPECT_EQ(differing, 0);
}
#pragma GCC diagnostic pop

// Decimal texts have 1..22 digits and hex texts 1..18 digits after 0x, so many of them overflow 64
// bits; leading zeros let some long texts still fit.
TEST(Differential, UnsignedParserAgainstStrtoull) {
  std::mt19937 rng(7);
  int compared = 0;
  for (int i = 0; i < 200000; ++i) {
    const bool hex = rng() % 3 == 0;
    std::string text = hex ? "0x" : "";
    const int digits = 1 + static_cast<int>(rng() % (hex ? 18 : 22));
    for (int k = 0; k < digits; ++k) text += hex ? "0123456789abcdefABCDEF"[rng() % 22] : static_cast<char>('0' + rng() % 10);
    uint64_t ours = 0;
    const char* stop = nullptr;
    Result r = ParseUnsigned<char>(&ours, text.data(), static_cast<uint32_t>(text.size()), 0, &stop);
    // strtoull sets errno only on failure, so it is cleared first.
    errno = 0;
    char* end = nullptr;
    // Base 0 of the parser never means octal: glibc is asked for the base it detected.
    const unsigned long long theirs = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    ++compared;
    if (errno == ERANGE) {
      // Out of range: both refuse, the parser at the digit that would overflow.
      EXPECT_EQ(r, QEL_E_INVALID_ARGUMENT) << text;
      ASSERT_NE(stop, nullptr) << text;
    } else {
      ASSERT_EQ(r, QEL_OK) << text;
      ASSERT_EQ(ours, theirs) << text;
      EXPECT_EQ(stop, nullptr);
    }
  }
  std::printf("unsigned numbers compared with strtoull: %d\n", compared);
}

TEST(Differential, SignedParserAgainstStrtoll) {
  std::mt19937 rng(13);
  for (int i = 0; i < 200000; ++i) {
    std::string text = rng() % 2 ? "-" : "";
    // The first digit is 1..9, so texts have no leading zeros and 1 to 21 digits; from 19 digits
    // on they can leave the int64 range, where the parser must refuse wherever strtoll reports
    // ERANGE.
    const int digits = 1 + static_cast<int>(rng() % 21);
    text += static_cast<char>('1' + rng() % 9);
    for (int k = 1; k < digits; ++k) text += static_cast<char>('0' + rng() % 10);
    int64_t ours = 0;
    const char* stop = nullptr;
    Result r = ParseSigned<char>(&ours, text.data(), static_cast<uint32_t>(text.size()), 10, &stop, 8);
    errno = 0;
    const long long theirs = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) {
      ASSERT_EQ(r, QEL_E_INVALID_ARGUMENT) << text;
    } else {
      ASSERT_EQ(r, QEL_OK) << text;
      ASSERT_EQ(ours, theirs) << text;
    }
  }
}

uint64_t Bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

// Compares the parser with strtod on one text; returns the distance in units in the last place.
uint64_t UlpDistance(const std::string& text) {
  double ours = 0;
  Result r = ParseDouble<char>(&ours, text.data(), static_cast<uint32_t>(text.size()), nullptr, 0);
  const double theirs = std::strtod(text.c_str(), nullptr);
  // Text that strtod takes to infinity must give the parser's overflow warning; any other text,
  // including underflow to zero, must give QEL_OK.
  if (std::isinf(theirs)) {
    EXPECT_EQ(r, QEL_W_FLOAT_OVERFLOW) << text;
  } else {
    EXPECT_EQ(r, QEL_OK) << text;
  }
  // With equal signs, neighbouring doubles differ by one in their bit patterns, so the difference
  // counts units in the last place: 1.0 and the next double up give 1. Across signs only +0 and -0
  // count as equal; anything else gives UINT64_MAX and fails the caller's check of at most 1.
  const uint64_t a = Bits(ours), b = Bits(theirs);
  if ((a >> 63) != (b >> 63)) return ours == theirs ? 0 : UINT64_MAX;
  return a > b ? a - b : b - a;
}

TEST(Differential, DoubleParserAgainstStrtod) {
  std::mt19937 rng(11);
  int compared = 0, offByOne = 0, roundTrips = 0, roundTripMisses = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    if (rng() % 2) text += '-';
    // An optional sign and 0..11 integer digits, then a fraction of 1..25 digits when chosen or
    // when there are no integer digits, so each text has a digit; the exponent -350..349 reaches
    // past both ends of the double range.
    const int intDigits = static_cast<int>(rng() % 12);
    for (int k = 0; k < intDigits; ++k) text += static_cast<char>('0' + rng() % 10);
    if (rng() % 2 || intDigits == 0) {
      text += '.';
      const int fracDigits = 1 + static_cast<int>(rng() % 25);
      for (int k = 0; k < fracDigits; ++k) text += static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 2) text += "e" + std::to_string(static_cast<int>(rng() % 700) - 350);
    const uint64_t d = UlpDistance(text);
    ++compared;
    ASSERT_LE(d, 1u) << text;
    offByOne += d == 1;

    // Shortest round trip of random doubles: the text %.17g gives must come back exactly.
    uint64_t bits = (static_cast<uint64_t>(rng()) << 32) ^ rng();
    double x;
    std::memcpy(&x, &bits, 8);
    if (!std::isfinite(x)) continue;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    const uint64_t back = UlpDistance(buffer);
    ASSERT_LE(back, 1u) << buffer;
    ++roundTrips;
    roundTripMisses += back != 0;
  }
  std::printf("decimal texts compared with strtod: %d, last-bit differences: %d (%.4f%%)\n", compared,
              offByOne, 100.0 * offByOne / compared);
  std::printf("%%.17g round trips: %d, last-bit differences: %d (%.4f%%)\n", roundTrips,
              roundTripMisses, 100.0 * roundTripMisses / roundTrips);
  // Both kinds of last-bit difference must stay under 1% of their cases.
  EXPECT_LT(offByOne, compared / 100);
  EXPECT_LT(roundTripMisses, roundTrips / 100);
}

}  // namespace
}  // namespace qel
