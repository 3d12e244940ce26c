/*
 * Covers reading numbers from text, rounding, dividing and writing them back. Results are compared
 * exactly, so an error in the last bit of a double fails a test. Rounding is checked twice:
 * against a table of chosen cases, and against RoundOnText, a plain model working on printed
 * digits, over many generated values. Infinite and NaN inputs or quotients give zero, while texts
 * and values too large for the result type are clamped to its limits.
 */
#include "outside/base/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <random>
#include <string>

namespace tavir {
namespace {

constexpr double kMax = std::numeric_limits<double>::max();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

TEST(Decimal, ParameterTextsReadTheirLongestNumericPrefix) {
  struct Case {
    std::string text;
    double real;
    std::int32_t whole;
  };
  // An exponent is not part of the numeric prefix, so "1e400" reads as 1. The 400 nines exceed a
  // double and become kMax. Whole numbers drop the fraction toward zero, so "-7.9" gives -7.
  const Case kCases[] = {
      {"150", 150, 150},
      {".5", 0.5, 0},
      {"-.5", -0.5, 0},
      {"1e400", 1, 1},
      {"-", 0, 0},
      {"+", 0, 0},
      {"abc", 0, 0},
      {"", 0, 0},
      {"  12.5 ", 12.5, 12},
      {"-7.9", -7.9, -7},
      {"+3", 3, 3},
      {"5.", 5, 5},
      {"12abc", 12, 12},
      {"1.2.3", 1.2, 1},
      {"99999999999999999999", 1e20, kIntMax},
      {"-99999999999999999999", -1e20, kIntMin},
      {std::string(400, '9'), kMax, kIntMax},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ParseReal(c.text), c.real) << c.text;
    EXPECT_EQ(ParseWhole(c.text), c.whole) << c.text;
  }
}

TEST(Decimal, DivisionIsDoneInDecimal) {
  // The second argument is the number of decimal places to shift: "150" by 2 is 1.5 and "250" by 3
  // is 0.25. A point already in the text adds to the shift, so "12.5" by 2 is 0.125.
  EXPECT_EQ(ParseDivided("150", 2), 1.5);
  EXPECT_EQ(ParseDivided("250", 3), 0.25);
  // 0.07 as the text "7" divided by 100, not 7 * 0.01 (which is 0.07000000000000001).
  EXPECT_EQ(ParseDivided("7", 2), 0.07);
  EXPECT_EQ(ParseDivided("12.5", 2), 0.125);
  EXPECT_EQ(ParseDivided("abc", 2), 0.0);
}

TEST(Decimal, TruncateToIntDropsFractionAndClamps) {
  EXPECT_EQ(TruncateToInt(2.9), 2);
  EXPECT_EQ(TruncateToInt(-2.9), -2);
  // Converting a double outside the range of the integer type is undefined in C++, so the limits,
  // and NaN below, have to be handled before any cast.
  EXPECT_EQ(TruncateToInt(1e12), kIntMax);
  EXPECT_EQ(TruncateToInt(-1e12), kIntMin);
  EXPECT_EQ(TruncateToInt(std::nan("")), 0);
}

TEST(Decimal, RoundsHalvesAwayFromZeroOnFifteenDigits) {
  struct Case {
    double value;
    int decimals;
    double rounded;
  };
  const Case kCases[] = {
      {2.5, 0, 3},
      {-2.5, 0, -3},
      {2.4, 0, 2},
      {0.5, 0, 1},
      {0.4, 0, 0},
      {0.04, 0, 0},
      {1234.4999999999998, 0, 1235},  // 15 digits read 1234.50000000000
      {1234.49, 0, 1234},
      {9.5, 0, 10},
      {999.5, 0, 1000},
      {1.005, 2, 1.01},  // binary 1.00499999999999989...
      {0.125, 2, 0.13},
      {-0.125, 2, -0.13},
      {9.995, 2, 10},
      {0.05, 1, 0.1},
      {12.34, 2, 12.34},
      {1e20, 0, 1e20},
      {0, 0, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(RoundHalfAwayFromZero(c.value, c.decimals), c.rounded)
        << c.value << " to " << c.decimals;
  }
  EXPECT_EQ(RoundHalfAwayFromZero(std::numeric_limits<double>::infinity(), 0), 0);
  EXPECT_EQ(RoundHalfAwayFromZero(std::nan(""), 2), 0);
}

// The rule written out on text: the value's 15 significant digits, rounded half away from zero
// at the wanted place, read back.
double RoundOnText(double value, int decimals) {
  char buf[64];
  // One digit before the point and fourteen after it make the 15 significant digits the rule works
  // on. The sign is left out here and put back at the end.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  std::string digits;
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  // The number of leading digits to keep is those before the point plus the wanted decimals. For
  // 1.005 to 2 places the exponent is 0, so keep is 3: "100" is kept, the next digit is 5, k
  // becomes 101, and "101e-2" reads back as 1.01.
  const int keep = std::atoi(p + 1) + 1 + decimals;
  // The first digit lies more than one place below the last wanted one, so it cannot round up.
  // With keep at 0 it still can: 0.5 to 0 places has k go from 0 to 1.
  if (keep < 0) return 0.0;
  // All fifteen digits are kept, so the value is returned with its own bits instead of being
  // rebuilt from the digits.
  if (keep >= static_cast<int>(digits.size())) return value;
  long long k = keep == 0 ? 0 : std::stoll(digits.substr(0, static_cast<std::size_t>(keep)));
  if (digits[static_cast<std::size_t>(keep)] >= '5') ++k;
  if (k == 0) return 0.0;
  const double magnitude =
      std::strtod((std::to_string(k) + "e-" + std::to_string(decimals)).c_str(), nullptr);
  return value < 0 ? -magnitude : magnitude;
}

TEST(Decimal, RoundingAgreesWithTheRuleOnText) {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 random(15);
  for (int i = 0; i < 200000; ++i) {
    const int decimals = static_cast<int>(random() % 7);
    const double magnitude = std::pow(10.0, static_cast<int>(random() % 24) - 10);
    double v = magnitude * static_cast<double>(random() % 1000000007) / 1000000007.0;
    if (i % 4 == 0) {  // a half at the wanted place, give or take the last bits
      const double unit = std::pow(10.0, -decimals);
      v = (std::floor(v / unit) + 0.5) * unit;
      // Every eighth value moves one step toward zero and the other halves one step up, so both
      // sides of the tie are tried.
      v = std::nextafter(v, i % 8 == 0 ? 0.0 : 1e300);
    }
    if (i % 2 == 1) v = -v;
    ASSERT_EQ(RoundHalfAwayFromZero(v, decimals), RoundOnText(v, decimals))
        << std::setprecision(17) << v << " to " << decimals;
  }
}

TEST(Decimal, SafeDivideGivesZeroForZeroDivisorsAndNonFiniteQuotients) {
  EXPECT_EQ(SafeDivide(1, 4), 0.25);
  EXPECT_EQ(SafeDivide(1, 0), 0);
  // The quotient overflows to infinity although both operands are finite.
  EXPECT_EQ(SafeDivide(kMax, 1e-300), 0);
  EXPECT_EQ(SafeDivide(1, std::nan("")), 0);
}

TEST(Decimal, FormatNumberIsTheShortestFixedForm) {
  struct Case {
    double value;
    const char* text;
  };
  // The digits are the fewest that read back as the same double, hence the long text for 0.1 +
  // 0.2. No exponent is used at either end of the scale, and negative zero loses its sign.
  const Case kCases[] = {
      {0, "0"},
      {-0.0, "0"},
      {3, "3"},
      {-3, "-3"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-2.25, "-2.25"},
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
      {1234567.125, "1234567.125"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const Case& c : kCases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.text;
  EXPECT_EQ(FormatWhole(-42), "-42");
  EXPECT_EQ(FormatWhole(0), "0");
}

}  // namespace
}  // namespace tavir
