/*
 * Pins down the number rules with tables of inputs and exact results: text to number, decimal
 * shifts, truncation, rounding, division and number to text. Results are compared with EXPECT_EQ,
 * without a tolerance, so a difference in the last bit of a double fails. Input with no usable
 * value, such as a text without digits, a NaN or a zero divisor, gives zero and not an error.
 */
#include "outside/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
  // An exponent is not part of the prefix, so "1e400" stops at the "1". Whole values drop the
  // fraction toward zero (-7.9 gives -7) and clamp at the 32-bit limits, while a real too large
  // for a double, such as 400 nines, becomes the largest finite one.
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

// The second argument is the number of decimal places to shift: "250" with 3 gives 0.25.
TEST(Decimal, DivisionIsDoneInDecimal) {
  EXPECT_EQ(ParseDivided("150", 2), 1.5);
  EXPECT_EQ(ParseDivided("250", 3), 0.25);
  // 0.07 as the text "7" divided by 100, not 7 * 0.01 (which is 0.07000000000000001).
  EXPECT_EQ(ParseDivided("7", 2), 0.07);
  EXPECT_EQ(ParseDivided("12.5", 2), 0.125);
  EXPECT_EQ(ParseDivided("abc", 2), 0.0);
}

// Clamping matters because converting an out-of-range double or a NaN straight to an integer is
// undefined in C++.
TEST(Decimal, TruncateToIntDropsFractionAndClamps) {
  EXPECT_EQ(TruncateToInt(2.9), 2);
  EXPECT_EQ(TruncateToInt(-2.9), -2);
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
  // The value is first read to 15 significant digits, then rounded with halves going away from
  // zero. So 1.005, stored slightly below the half, reads as 1.00500000000000 and gives 1.01,
  // while 1234.49 is truly under the half and stays 1234.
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

TEST(Decimal, SafeDivideGivesZeroForZeroDivisorsAndNonFiniteQuotients) {
  EXPECT_EQ(SafeDivide(1, 4), 0.25);
  EXPECT_EQ(SafeDivide(1, 0), 0);
  // Neither operand is zero here, but the quotient overflows to infinity, which also counts as
  // zero.
  EXPECT_EQ(SafeDivide(kMax, 1e-300), 0);
  EXPECT_EQ(SafeDivide(1, std::nan("")), 0);
}

TEST(Decimal, FormatNumberIsTheShortestFixedForm) {
  struct Case {
    double value;
    const char* text;
  };
  // The text has just enough digits to identify the double, so 0.1 + 0.2 needs seventeen while 0.1
  // needs one. Large and small values are written out without an exponent, and negative zero loses
  // its sign.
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
