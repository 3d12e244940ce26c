// How TAVIR's own outputs write numbers and dates for a person to read (the closing summary,
// `runs`, `show`, `diff`, `explain`, the web page): money to its unit, hours to hundredths, rates
// rounded for reading, counts and dates, all grouped and separated as one style says. The style is
// chosen by name (a setting); the default is the report's own: 382,322,050, 239,752.92 and
// 02.01.2027. The report's pictures and the exports keep their own forms.
//
//   const NumberStyle* style = StyleNamed("coma-decimal");   // null: no such style
//   Money(382322050, *style)     -> "382.322.050"
//   Hours(239752.92, *style)     -> "239.752,92"
//   Date(day, *style)            -> "02/01/2027"
//   StyleJson(*style)            -> {"nombre":"coma-decimal","miles":".","decimal":",",...}
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavir {

struct NumberStyle {
  const char* name;     // the setting's value: "reporte", "coma-decimal", "punto-decimal"
  char thousands;       // between groups of three digits
  char decimal;         // before the fraction
  char date_separator;  // between day, month and year (day first, four-digit year)
};

// The report's own style: 382,322,050.00 and 02.01.2027.
const NumberStyle& ReportStyle();
// The style of that name (exact, lower case), or null.
const NumberStyle* StyleNamed(std::string_view name);
// Every style's name, the report's first.
std::vector<std::string> StyleNames();

// Rounded to the unit, halves away from zero, grouped: "382,322,050", "-1,250".
std::string Money(double value, const NumberStyle& style);
// Rounded to hundredths with both digits: "239,752.92", "120.00".
std::string Hours(double value, const NumberStyle& style);
// Rounded to hundredths for reading, without trailing zeros: "18,995.83", "1", "0.5".
std::string Rate(double value, const NumberStyle& style);
// A whole number grouped: "10,000".
std::string Count(std::int64_t value, const NumberStyle& style);
// A day number as day, month and four-digit year: "02.01.2027"; empty for 0 or less.
std::string Date(std::int32_t day_number, const NumberStyle& style);
// A stored time stamp "YYYY-MM-DD HH:MM:SS" as the style's date and the time "02.01.2027 06:23:46";
// a text of another form comes back as it is.
std::string DateTime(std::string_view stored, const NumberStyle& style);

// The style as a JSON object, for a page that writes its figures in the same style:
// {"nombre":"reporte","miles":",","decimal":".","separador_fecha":".","fecha":"dd.mm.aaaa"}
std::string StyleJson(const NumberStyle& style);

}  // namespace tavir
