// Day numbers and clock times. A day number counts days so that 1 January 1801 is day 4, on the
// Gregorian calendar; 0 or less means "no date". Stored dates are ISO texts (YYYY-MM-DD).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavir {

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Day number of a Gregorian date (any year; no range check).
std::int32_t ToDayNumber(int year, int month, int day);
// Gregorian date of a day number.
CivilDate FromDayNumber(std::int32_t day_number);
// Days in the given month of the given year.
int DaysInMonth(int year, int month);

// Day number of a stored date text "YYYY-MM-DD" (a time part after it is ignored). Empty text
// gives 0. A text that is not a real date of years 1801 to 9999 gives nullopt.
std::optional<std::int32_t> ParseStoredDate(std::string_view text);
// The stored form "YYYY-MM-DD" of a day number; empty for day numbers of 0 or less.
std::string ToStoredDate(std::int32_t day_number);

// "dd.mm.yyyy" (pictures d6. and D6.); empty for day numbers of 0 or less.
std::string FormatDate(std::int32_t day_number);
// "hh.mm.ss" (picture t4.) of a clock time in hundredths of a second since midnight, plus one.
std::string FormatTime(std::int32_t clock);

// Today's date as a day number, from the system clock in local time.
std::int32_t Today();
// The clock now: hundredths of a second since midnight, plus one.
std::int32_t ClockNow();

}  // namespace tavir
