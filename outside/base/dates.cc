/*
 * Converts between day numbers, calendar dates, stored texts and printed texts. The two civil
 * helpers work in days since 1970-01-01, and kEpochOffset shifts that count to day numbers in both
 * directions, so the conversions stay inverse only while they share it. ParseStoredDate checks its
 * input before calling ToDayNumber, which checks nothing itself.
 */
#include "outside/base/dates.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace tavir {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years run from March here, so January and February belong to the year before and a leap day
  // comes last.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // falls in era -1, which keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The month term gives the days before a month counted from March: 0 for March, 31 for April, 61
  // for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 Gregorian years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365. On the last day of an era, doe 146096, this
  // gives (146096 - 100 + 4 - 1) / 365 = 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return CivilDate{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Day number 4 is 1801-01-01.
const std::int64_t kEpochOffset = DaysFromCivil(1801, 1, 1) - 4;

}  // namespace

std::int32_t ToDayNumber(int year, int month, int day) {
  return static_cast<std::int32_t>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset);
}

CivilDate FromDayNumber(std::int32_t day_number) {
  return CivilFromDays(static_cast<std::int64_t>(day_number) + kEpochOffset);
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) {
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  // A month outside 1..12 counts from January again, so no month number reads outside the list.
  return kDays[(month % 12 + 11) % 12];
}

std::optional<std::int32_t> ParseStoredDate(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.empty()) return 0;
  auto digits = [&](std::size_t pos, std::size_t n, int& out) {
    if (pos + n > text.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int y, m, d;
  // The length test must stand before text[4] and text[7] are read; digits checks its own bounds.
  if (!digits(0, 4, y) || text.size() < 10 || text[4] != '-' || !digits(5, 2, m) ||
      text[7] != '-' || !digits(8, 2, d))
    return std::nullopt;
  if (text.size() > 10 && text[10] != ' ' && text[10] != 'T') return std::nullopt;
  // The month is checked before DaysInMonth, which would wrap a 13 to January. Starting at 1801
  // keeps results at 4 or more, apart from the 0 of an empty text.
  if (y < 1801 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
    return std::nullopt;
  return ToDayNumber(y, m, d);
}

std::string ToStoredDate(std::int32_t day_number) {
  if (day_number <= 0) return "";
  CivilDate c = FromDayNumber(day_number);
  // Every date parameter of every statement passes here: the common four-digit year is written
  // by hand, anything else by fmt.
  if (c.year < 0 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31) {
    return fmt::format("{:04d}-{:02d}-{:02d}", c.year, c.month, c.day);
  }
  char text[10] = {static_cast<char>('0' + c.year / 1000),
                   static_cast<char>('0' + c.year / 100 % 10),
                   static_cast<char>('0' + c.year / 10 % 10),
                   static_cast<char>('0' + c.year % 10),
                   '-',
                   static_cast<char>('0' + c.month / 10),
                   static_cast<char>('0' + c.month % 10),
                   '-',
                   static_cast<char>('0' + c.day / 10),
                   static_cast<char>('0' + c.day % 10)};
  // The array has no terminating zero, so the length must be given.
  return std::string(text, sizeof text);
}

std::string FormatDate(std::int32_t day_number) {
  if (day_number <= 0) return "";
  CivilDate c = FromDayNumber(day_number);
  return fmt::format("{:02d}.{:02d}.{:04d}", c.day, c.month, c.year);
}

std::string FormatTime(std::int32_t clock) {
  if (clock <= 0) return "";
  // Takes off the added one, then drops the hundredths: 4530001 becomes 45300 seconds, printed as
  // "12.35.00".
  std::int32_t seconds = (clock - 1) / 100;
  return fmt::format("{:02d}.{:02d}.{:02d}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::int32_t Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ToDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::int32_t ClockNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // The hundredths come from the same reading as the seconds, so the two belong together.
  auto centis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() / 10 %
      100;
  // The added one makes midnight 1 rather than 0, which FormatTime prints as empty; 23:59:59.99
  // gives 8640000.
  return static_cast<std::int32_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100 +
                                   centis + 1);
}

}  // namespace tavir
