/*
 * Checks FormatPicture, which renders a text or a number as a report field according to a short
 * picture string. The first letter selects text, date, time, number or page number, and what
 * follows sets the size or pattern; a malformed picture falls back to the plain value.
 * PictureChars and IsNumberPicture answer questions about the same pictures without formatting
 * anything.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "outside/dates.h"
#include "outside/decimal.h"
#include "outside/report.h"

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
  // Times are hundredths of a second since midnight: 13 * 360000 + 5 * 6000 + 9 * 100 + 1 is
  // 13:05:09.01, shown without the hundredths. A number too wide with separators is tried without
  // them, then shown as # signs: 12,345,678 takes 10 characters against a width of 9, while
  // 12345678 fits.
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
      // Numbers: grouped by thousands, rounded half away from zero, right-aligned in the width.
      {"n9", "", 1234567, "1,234,567"},
      {"n9", "", 2.5, "        3"},
      {"n9", "", -2.5, "       -3"},
      {"N-9", "", -1234, "   -1,234"},
      {"N-9", "", 12345678, " 12345678"},    // fits only without separators
      {"N-9", "", -123456789, "#########"},  // 10 characters even so
      {"n-9.2", "", 123456.78, "123456.78"},
      {"N-11", "", -1234567, " -1,234,567"},
      {"N-11", "", 123456789, "123,456,789"},
      {"n-9.2", "", 1234.565, " 1,234.57"},
      {"N-9.2", "", -0.005, "    -0.01"},
      {"N-9.2", "", 0, "     0.00"},
      {"N-6.2", "", 1.5, "  1.50"},
      {"N-6.2", "", 1000, "######"},
      {"N-9.2", "", 1234.4999999999998, " 1,234.50"},
      // The page number pattern.
      {"pPagina <<<#p", "", 7, "Pagina    7"},
      {"pPagina <<<#p", "", 1234, "Pagina 1234"},
      {"PPagina <<<#P", "", 12345, "Pagina ####"},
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
  // Stray text after a date picture makes it malformed, so the day number itself is shown as a
  // plain number.
  EXPECT_EQ(FormatPicture("d6.x", "", d), FormatNumber(d));
}

TEST(FormatPicture, SizesAndAlignment) {
  // Widths cover the whole field: N-9.2 is 9 characters with sign, point and decimals, and the
  // page picture is 7 for the word and its blank plus 4 for the pattern, 11.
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
      // 1e300 has 301 digits before the point, so the limit leaves room for a value written out in
      // full but not for runaway padding.
      EXPECT_LE(s.size(), 400u) << p;
    }
  }
  // Infinity has no digits to show and is printed as zero in the usual width.
  EXPECT_EQ(FormatPicture("N-9.2", "", std::numeric_limits<double>::infinity()), "     0.00");
}

}  // namespace
}  // namespace tavir::report
