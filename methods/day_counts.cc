/*
 * Turns day numbers into civil dates for 360-day-year differences, and tests calendar codes.
 */
#include "methods/day_counts.h"

#include "outside/base/dates.h"
#include "outside/base/text.h"

namespace tavir {

std::int32_t CommercialDifference(std::int32_t from, std::int32_t to) {
  CivilDate a = FromDayNumber(from);
  CivilDate b = FromDayNumber(to);
  // From 31 January to 1 March: 60 - 30 = 30.
  return 360 * (b.year - a.year) + 30 * (b.month - a.month) + (b.day - a.day);
}

bool IsCommercialCalendar(std::string_view tipcld) { return RTrim(tipcld) == "C"; }

}  // namespace tavir
