// Day numbers: every day number of years 1801 to 9999 goes to its civil date, its stored text
// and its trace text and back unchanged; any other day number and any stored text are read
// without a crash, and a stored text that reads as a date is that date's stored form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "outside/base/dates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavir;
  static const std::int32_t kFirst = ToDayNumber(1801, 1, 1);
  static const std::int32_t kLast = ToDayNumber(9999, 12, 31);
  if (size >= 4) {
    std::int32_t day = 0;
    std::memcpy(&day, data, sizeof day);
    const CivilDate any = FromDayNumber(day);
    (void)ToStoredDate(day);
    (void)FormatDate(day);
    (void)FormatTime(day);
    if (any.month < 1 || any.month > 12 || any.day < 1 ||
        any.day > DaysInMonth(any.year, any.month))
      std::abort();
    if (ToDayNumber(any.year, any.month, any.day) != day) std::abort();
    // Any year and month, even out of range, give a month length.
    const int length = DaysInMonth(day, day >> 8);
    if (length < 28 || length > 31) std::abort();
    if (day >= kFirst && day <= kLast) {
      const std::string stored = ToStoredDate(day);
      const auto back = ParseStoredDate(stored);
      if (!back || *back != day) std::abort();
      const std::string shown = FormatDate(day);
      if (shown.size() != 10 || shown.substr(0, 2) != stored.substr(8, 2) ||
          shown.substr(3, 2) != stored.substr(5, 2) || shown.substr(6) != stored.substr(0, 4))
        std::abort();
    }
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto read = ParseStoredDate(text);
  if (read && *read != 0) {
    if (*read < kFirst || *read > kLast) std::abort();
    const std::string stored = ToStoredDate(*read);
    if (text.find(stored) == std::string::npos) std::abort();
  }
  return 0;
}
