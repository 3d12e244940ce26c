// Day counts shared by the calculation methods: commercial differences (360-day years of twelve
// 30-day months, the calendar's own day of month, 31 stays 31) and the exact "C" calendar test.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavir {

// 360 x (years) + 30 x (months) + (days of month) from `from` to `to`; nothing added for the ends.
std::int32_t CommercialDifference(std::int32_t from, std::int32_t to);
// True for the commercial calendar type: exactly "C" (a lower-case "c" does not select it).
bool IsCommercialCalendar(std::string_view tipcld);

}  // namespace tavir
