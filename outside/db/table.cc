/*
 * Converts between database values and the members of a record buffer. The visitors of Table call
 * these functions: on reading, a Value becomes text, a real, a whole number or a day number; on
 * writing, texts and days become a Value again. Each reader accepts whatever kind of value arrives
 * and falls back to blank or 0 instead of failing. NULL and day 0 stand for each other in both
 * directions.
 */
#include "outside/db/table.h"

#include <cmath>
#include <limits>

#include "outside/base/dates.h"
#include "outside/base/decimal.h"
#include "outside/base/text.h"

namespace tavir::table_detail {

std::string ValueToText(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return RTrim(*s);
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return FormatNumber(*d);
  return "";
}

double ValueToReal(const Value& v) {
  double d = 0.0;
  if (const auto* x = std::get_if<double>(&v))
    d = *x;
  else if (const auto* i = std::get_if<std::int64_t>(&v))
    d = static_cast<double>(*i);
  else if (const auto* s = std::get_if<std::string>(&v))
    d = ParseReal(*s);
  // NaN and the infinities are replaced here, so ValueToWhole can truncate and compare a finite
  // number.
  if (std::isnan(d)) return 0.0;
  if (std::isinf(d))
    return d > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
  return d;
}

std::int64_t ValueToWhole(const Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  const double d = std::trunc(ValueToReal(v));
  // Reals beyond the 64-bit range are clamped to it.
  if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  // 9.2e18 lies just inside the 64-bit limit of about 9.22e18, so the cast below stays defined;
  // -9.21e18 already gives the minimum.
  if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

// NULL gives 0 without touching *bad, while a number, even 0, counts as bad. *bad is never cleared
// here, so the caller starts it at false.
std::int32_t ValueToDay(const Value& v, bool* bad) {
  if (std::holds_alternative<std::monostate>(v)) return 0;
  if (const auto* s = std::get_if<std::string>(&v)) {
    auto day = ParseStoredDate(*s);
    if (day) return *day;
    if (bad) *bad = true;
    return 0;
  }
  if (bad) *bad = true;
  return 0;
}

std::string ValueToText(Value&& v) {
  if (auto* s = std::get_if<std::string>(&v)) {
    s->resize(RTrimmed(*s).size());
    return std::move(*s);
  }
  return ValueToText(static_cast<const Value&>(v));
}

void AssignText(std::string& m, const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    m.assign(RTrimmed(*s));
  } else {
    m = ValueToText(v);
  }
}

Value TextToValue(const std::string& text, int width) {
  Value v;
  PutText(v, text, width);
  return v;
}

void PutText(Value& slot, const std::string& text, int width) {
  // One copy: the text up to its width, without its trailing blanks.
  // Width 0: a long text without a limit.
  const std::string_view kept =
      RTrimmed(width > 0 ? CutView(text, static_cast<std::size_t>(width)) : std::string_view(text));
  if (auto* held = std::get_if<std::string>(&slot)) {
    held->assign(kept);
  } else {
    slot = std::string(kept);
  }
}

Value DayToValue(std::int32_t day) {
  if (day <= 0) return Value();
  return Value(ToStoredDate(day));
}

std::string UpperName(std::string_view name) { return Upper(name); }

}  // namespace tavir::table_detail
