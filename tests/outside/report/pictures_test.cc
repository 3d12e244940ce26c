#include "outside/report/pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "outside/base/dates.h"
#include "outside/base/decimal.h"

namespace tavir::report {
namespace {

struct Case {
  const char* picture;
  const char* text;
  double number;
  const char* shown;
};

TEST(FormatPicture, TableOfPictures) {
  const double d = ToDayNumber(2024, 3, 7);
  const Case kCases[] = {
      // Text pictures cut the text to their width; trailing blanks are not shown.
      {"s12", "ADMIN", 0, "ADMIN"},
      {"s12", "ABCDEFGHIJKLMNOP", 0, "ABCDEFGHIJKL"},
      {"S4", "VAC1XYZ", 0, "VAC1"},
      {"S25", "Vacaciones disfrutadas del periodo", 0, "Vacaciones disfrutadas de"},
      {"s21", "ÑANDÚ", 0, "ÑANDÚ"},
      {"S4", "ÑÑÑÑÑ", 0, "ÑÑÑÑ"},  // characters, not bytes
      // Dates and times.
      {"d6.", "", d, "07.03.2024"},
      {"D6.", "", d, "07.03.2024"},
      {"D6.", "", 0, ""},
      {"d6.", "", -5, ""},
      {"t4.", "", 13 * 360000 + 5 * 6000 + 9 * 100 + 1, "13.05.09"},
      {"T4.", "", 0, ""},
      // Numbers: grouped by thousands, rounded half away from zero, right-aligned in the width;
      // a number wider than its picture shows in full, never as "#".
      {"n9", "", 1234567, "1,234,567"},
      {"n9", "", 2.5, "        3"},
      {"n9", "", -2.5, "       -3"},
      {"N-9", "", -1234, "   -1,234"},
      {"N-9", "", 12345678, "12,345,678"},      // wider than the picture with its separators
      {"N-9", "", -123456789, "-123,456,789"},  // 10 characters even without them
      {"n-9.2", "", 123456.78, "123,456.78"},
      {"N-11", "", 1e12, "1,000,000,000,000"},
      {"N-9.2", "", -999999999999.99, "-999,999,999,999.99"},
      {"N-11", "", -1234567, " -1,234,567"},
      {"N-11", "", 123456789, "123,456,789"},
      {"n-9.2", "", 1234.565, " 1,234.57"},
      {"N-9.2", "", -0.005, "    -0.01"},
      {"N-9.2", "", 0, "     0.00"},
      {"N-6.2", "", 1.5, "  1.50"},
      {"N-6.2", "", 1000, "1,000.00"},
      {"N-9.2", "", 1234.4999999999998, " 1,234.50"},
      // The page number pattern.
      {"pPagina <<<#p", "", 7, "Pagina    7"},
      {"pPagina <<<#p", "", 1234, "Pagina 1234"},
      {"PPagina <<<#P", "", 12345, "Pagina 12345"},  // more digits than positions: all shown
      // Malformed pictures show the plain value.
      {"", "texto", 0, "texto"},
      {"x9", "abc", 0, "abc"},
      {"n", "", 42, "42"},
      {"n9.9", "", 1, "1"},
      {"s", "abc", 0, "abc"},
      {"s99999999999", "abc", 0, "abc"},
      {"n-9.2x", "", 0, ""},
      {"p", "", 3, "3"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FormatPicture(c.picture, c.text, c.number), c.shown)
        << "picture " << c.picture << " text " << c.text << " number " << c.number;
  }
  EXPECT_EQ(FormatPicture("d6.x", "", d), FormatNumber(d));
}

TEST(FormatPicture, WidestNumberAndDigits) {
  struct Case {
    const char* picture;
    int digits;
    const char* widest;
    int picture_digits;
  };
  const Case kCases[] = {
      {"N-9.2", 4, "-0,000.00", 6},
      {"n9", 10, "-0,000,000,000", 9},
      {"N-11", 13, "-0,000,000,000,000", 11},
      {"N-6.2", 1, "-0.00", 3},
      {"s40", 4, "", 0},
      {"d6.", 4, "", 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(WidestNumber(c.picture, c.digits), c.widest) << c.picture;
    EXPECT_EQ(PictureDigits(c.picture), c.picture_digits) << c.picture;
  }
}

TEST(FormatPicture, SizesAndAlignment) {
  EXPECT_EQ(PictureChars("s40"), 40);
  EXPECT_EQ(PictureChars("D6."), 10);
  EXPECT_EQ(PictureChars("t4."), 8);
  EXPECT_EQ(PictureChars("N-9.2"), 9);
  EXPECT_EQ(PictureChars("pPagina <<<#p"), 11);
  EXPECT_EQ(PictureChars("zz"), 0);
  EXPECT_TRUE(IsNumberPicture("n-9.2"));
  EXPECT_TRUE(IsNumberPicture("N-11"));
  EXPECT_FALSE(IsNumberPicture("d6."));
  EXPECT_FALSE(IsNumberPicture("nonsense"));
}

TEST(FormatPicture, NeverFailsOnOddPictures) {
  const char* kOdd[] = {"@",  "n-",   "n-.",      "n0",       "n999", "s0", "d",
                        "t.", "p<<<", "N-255.15", "\xff\xfe", "n-9.", "pp", "s-3"};
  for (const char* p : kOdd) {
    for (double v : {0.0, -1.0, 1e300, -1e300, 1e-300, 12345.678}) {
      std::string s = FormatPicture(p, "", v);
      EXPECT_LE(s.size(), 450u) << p;  // 1e300 in full: 301 digits and their separators
    }
  }
  EXPECT_EQ(FormatPicture("N-9.2", "", std::numeric_limits<double>::infinity()), "     0.00");
}

// A number picture shows the value rounded half away from zero as printf's "%.*f" prints it,
// grouped by thousands: checked over magnitudes, ties, scaled values near 2^50 and below 1.
TEST(FormatPicture, NumbersShowWhatPrintfPrints) {
  auto expected = [](double v, int decimals) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, RoundHalfAwayFromZero(v, decimals));
    std::string s = buf, sign;
    if (s[0] == '-') sign = "-", s.erase(0, 1);
    std::size_t dot = s.find('.');
    std::string whole = s.substr(0, dot), rest = dot == std::string::npos ? "" : s.substr(dot);
    for (std::size_t i = whole.size(); i > 3; i -= 3) whole.insert(i - 3, ",");
    std::string shown = sign + whole + rest;
    return std::string(60 - shown.size(), ' ') + shown;
  };
  std::mt19937_64 random(8);
  std::vector<double> values = {
      0.0,  -0.0,  0.005,  0.015,        1.005,         2.675,         1272.0, 0.1,   1e-7,  -0.125,
      1e15, -1e18, 0x1p50, 0x1p50 - 0.5, 0x1p49 + 0.25, 123456789.125, 9.995,  1e-16, 5e-324};
  for (int i = 0; i < 20000; ++i) {
    const double magnitude = std::pow(10.0, static_cast<int>(random() % 36) - 18);
    double v = magnitude * static_cast<double>(random() % 1000000007) / 1000000007.0;
    if (i % 3 == 0) v = std::round(v * 1000) / 1000 + 0.0005;  // a tie in the third place
    values.push_back(i % 2 ? -v : v);
  }
  for (double v : values) {
    for (int decimals : {0, 1, 2, 3, 4, 6, 9, 15}) {
      const std::string picture = "N-60." + std::to_string(decimals);
      ASSERT_EQ(FormatPicture(picture, "", v), expected(v, decimals)) << v << " " << decimals;
    }
  }
}

}  // namespace
}  // namespace tavir::report
