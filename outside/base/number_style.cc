/*
 * Turns figures and dates into text for people. Money, Hours, Rate and Count all go through
 * Grouped, differing only in decimals and in whether trailing zeros go. DateTime checks and parses
 * a stored stamp, then hands the day to Date. The styles sit in a constant table, so pointers to
 * them stay valid.
 */
#include "outside/base/number_style.h"

#include <cmath>
#include <cstdio>

#include "outside/base/dates.h"
#include "outside/base/decimal.h"

namespace tavir {
namespace {

// The report's style must stay first: ReportStyle takes entry 0 and StyleNames keeps this order.
constexpr NumberStyle kStyles[] = {
    {"reporte", ',', '.', '.'},
    {"coma-decimal", '.', ',', '/'},
    {"punto-decimal", ',', '.', '/'},
};

// The digits of a value rounded to `decimals` (0 to 2), with its sign, grouped and separated.
std::string Grouped(double value, int decimals, bool drop_zeros, const NumberStyle& style) {
  const double rounded = RoundHalfAwayFromZero(value, decimals);
  // The largest double has 309 digits before the point, so two decimals still fit.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(rounded));
  std::string digits = buf;
  std::string fraction;
  if (const std::size_t point = digits.find('.'); point != std::string::npos) {
    fraction = digits.substr(point + 1);
    digits.resize(point);
  }
  if (drop_zeros) {
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }
  // Working from the right keeps the positions still to come valid: 1234567 becomes 1234,567 and
  // then 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, 1, style.thousands);
  }
  // The sign follows the rounded value, so -0.4 as Money gives "0", while -0.5 as a Rate keeps its
  // minus.
  const bool negative = rounded < 0 && (digits != "0" || !fraction.empty());
  std::string out = negative ? "-" + digits : digits;
  if (!fraction.empty()) out += style.decimal + fraction;
  return out;
}

// n must be from 0 to 99, or the first character is no digit.
std::string TwoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

bool AllDigits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return !s.empty();
}

}  // namespace

const NumberStyle& ReportStyle() { return kStyles[0]; }

const NumberStyle* StyleNamed(std::string_view name) {
  for (const NumberStyle& s : kStyles) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

std::vector<std::string> StyleNames() {
  std::vector<std::string> names;
  for (const NumberStyle& s : kStyles) names.emplace_back(s.name);
  return names;
}

std::string Money(double value, const NumberStyle& style) {
  return Grouped(value, 0, false, style);
}

std::string Hours(double value, const NumberStyle& style) {
  return Grouped(value, 2, false, style);
}

std::string Rate(double value, const NumberStyle& style) { return Grouped(value, 2, true, style); }

std::string Count(std::int64_t value, const NumberStyle& style) {
  return Grouped(static_cast<double>(value), 0, false, style);
}

std::string Date(std::int32_t day_number, const NumberStyle& style) {
  if (day_number <= 0) return "";
  const CivilDate d = FromDayNumber(day_number);
  const char sep = style.date_separator;
  return TwoDigits(d.day) + sep + TwoDigits(d.month) + sep + std::to_string(d.year);
}

std::string DateTime(std::string_view stored, const NumberStyle& style) {
  // "YYYY-MM-DD HH:MM:SS": the date part turned, the time kept.
  const bool dated = stored.size() >= 10 && AllDigits(stored.substr(0, 4)) && stored[4] == '-' &&
                     AllDigits(stored.substr(5, 2)) && stored[7] == '-' &&
                     AllDigits(stored.substr(8, 2));
  if (!dated) return std::string(stored);
  const auto day = ParseStoredDate(stored.substr(0, 10));
  // Date gives an empty text for such a day, which would leave the time standing alone.
  if (!day || *day <= 0) return std::string(stored);
  return Date(*day, style) + std::string(stored.substr(10));
}

std::string StyleJson(const NumberStyle& style) {
  const char sep = style.date_separator;
  const std::string date = std::string("dd") + sep + "mm" + sep + "aaaa";
  // Nothing is escaped here; the table's names and separators hold no quote or backslash.
  auto text = [](const std::string& s) { return "\"" + s + "\""; };
  return std::string("{\"nombre\":") + text(style.name) +
         ",\"miles\":" + text(std::string(1, style.thousands)) +
         ",\"decimal\":" + text(std::string(1, style.decimal)) +
         ",\"separador_fecha\":" + text(std::string(1, sep)) + ",\"fecha\":" + text(date) + "}";
}

}  // namespace tavir
