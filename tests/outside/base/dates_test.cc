/*
 * Pins the conversion between civil dates and day numbers, and the stored and displayed text forms
 * built on it. Day 0 is 28 December 1800 and stands for "no date" in text, so blank text reads as
 * 0 and days of zero or below are written as empty text. Several later expectations are computed
 * with ToDayNumber and therefore rest on the fixed numbers of the first test.
 */
#include "outside/base/dates.h"

#include <gtest/gtest.h>

#include <string>

namespace tavir {
namespace {

TEST(Dates, FirstJanuary1801IsDayFour) {
  EXPECT_EQ(ToDayNumber(1801, 1, 1), 4);
  EXPECT_EQ(ToDayNumber(1800, 12, 28), 0);
  EXPECT_EQ(ToDayNumber(2000, 1, 1), 72687);
  EXPECT_EQ(ToDayNumber(2001, 3, 1) - ToDayNumber(2001, 2, 28), 1);
  EXPECT_EQ(ToDayNumber(2000, 3, 1) - ToDayNumber(2000, 2, 28), 2);
}

TEST(Dates, DayNumbersRoundTrip) {
  for (std::int32_t day : {4, 100, 36524, 72687, 80000, 2958465}) {
    CivilDate c = FromDayNumber(day);
    EXPECT_EQ(ToDayNumber(c.year, c.month, c.day), day);
  }
  CivilDate c = FromDayNumber(72687);
  EXPECT_EQ(c.year, 2000);
  EXPECT_EQ(c.month, 1);
  EXPECT_EQ(c.day, 1);
}

TEST(Dates, LeapYears) {
  struct Case {
    int year;
    int february;
  };
  // A century year is a leap year only when 400 divides it: 2000 and 2400 have 29 days in
  // February, 1900 and 2100 have 28.
  const Case kCases[] = {{2000, 29}, {1900, 28}, {2004, 29}, {2001, 28}, {2400, 29}, {2100, 28}};
  for (const Case& c : kCases) EXPECT_EQ(DaysInMonth(c.year, 2), c.february) << c.year;
  EXPECT_EQ(DaysInMonth(2001, 1), 31);
  EXPECT_EQ(DaysInMonth(2001, 4), 30);
  EXPECT_EQ(DaysInMonth(2001, 12), 31);
}

TEST(Dates, ParseStoredDate) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> day;
  };
  // Blank text is a valid "no date" and gives 0, while malformed text gives nullopt. "1800-12-31"
  // would be day 3 and is refused, so 4 is the lowest day read from a written date. A time after a
  // blank or "T" is dropped, but the trailing "x" is refused.
  const Case kCases[] = {
      {"2000-01-01", 72687},
      {"1801-01-01", 4},
      {"2000-02-29", ToDayNumber(2000, 2, 29)},
      {"2001-03-31 12:30:00", ToDayNumber(2001, 3, 31)},
      {"2001-03-31T00:00", ToDayNumber(2001, 3, 31)},
      {"", 0},
      {"   ", 0},
      {"2001-02-29", std::nullopt},
      {"2001-04-31", std::nullopt},
      {"2001-13-01", std::nullopt},
      {"2001-00-10", std::nullopt},
      {"2001-01-00", std::nullopt},
      {"1800-12-31", std::nullopt},
      {"2001-1-01", std::nullopt},
      {"20010131", std::nullopt},
      {"2001/01/31", std::nullopt},
      {"abcd-ef-gh", std::nullopt},
      {"2001-03-31x", std::nullopt},
      {"10000-01-01", std::nullopt},
  };
  for (const Case& c : kCases) EXPECT_EQ(ParseStoredDate(c.text), c.day) << "'" << c.text << "'";
}

TEST(Dates, StoredFormRoundTrips) {
  EXPECT_EQ(ToStoredDate(4), "1801-01-01");
  EXPECT_EQ(ToStoredDate(ToDayNumber(2024, 2, 29)), "2024-02-29");
  EXPECT_EQ(ToStoredDate(0), "");
  EXPECT_EQ(ToStoredDate(-5), "");
}

TEST(Dates, FormatDateAndTime) {
  EXPECT_EQ(FormatDate(ToDayNumber(2001, 3, 5)), "05.03.2001");
  EXPECT_EQ(FormatDate(4), "01.01.1801");
  EXPECT_EQ(FormatDate(0), "");
  EXPECT_EQ(FormatDate(-1), "");
  // Clock values are hundredths since midnight, plus one.
  EXPECT_EQ(FormatTime(1), "00.00.00");
  // 13:05:09 is 47109 seconds, so the value is 4710900 + 1 + 99 = 4711000. Taking the one off
  // leaves 4710999 hundredths, whose last 99 are dropped, not rounded up to the next second.
  EXPECT_EQ(FormatTime((13 * 3600 + 5 * 60 + 9) * 100 + 1 + 99), "13.05.09");
  // The highest clock value, 8640000, is the last hundredth of the day, not the next midnight.
  EXPECT_EQ(FormatTime(24 * 360000), "23.59.59");
  EXPECT_EQ(FormatTime(0), "");
}

TEST(Dates, TodayAndClockAreInRange) {
  EXPECT_GT(Today(), ToDayNumber(2020, 1, 1));
  std::int32_t clock = ClockNow();
  // Midnight itself is 1, because 0 means no time and formats as empty text.
  EXPECT_GE(clock, 1);
  EXPECT_LE(clock, 24 * 360000);
}

}  // namespace
}  // namespace tavir
