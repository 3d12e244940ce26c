#include "outside/base/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tavir {
namespace {

// The numeric prefix of a parameter text as sign, integer digits and fraction digits.
struct DecimalText {
  bool negative = false;
  std::string int_digits;
  std::string frac_digits;
  bool valid = false;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

DecimalText ScanDecimal(std::string_view text) {
  DecimalText d;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    d.negative = text[i] == '-';
    ++i;
  }
  while (i < text.size() && IsDigit(text[i])) d.int_digits += text[i++];
  if (i + 1 < text.size() + 1 && i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    std::string frac;
    while (j < text.size() && IsDigit(text[j])) frac += text[j++];
    if (!frac.empty()) d.frac_digits = frac;
  }
  d.valid = !d.int_digits.empty() || !d.frac_digits.empty();
  return d;
}

double ToDouble(const DecimalText& d, int power) {
  if (!d.valid) return 0.0;
  // Shift the decimal point `power` places left by text, so the conversion is one correctly
  // rounded decimal-to-binary step.
  std::string digits = d.int_digits + d.frac_digits;
  long exponent = -static_cast<long>(d.frac_digits.size()) - power;
  std::string text = (d.negative ? "-" : "") + (digits.empty() ? std::string("0") : digits) + "e" +
                     std::to_string(exponent);
  double value = std::strtod(text.c_str(), nullptr);
  if (std::isinf(value)) {
    value = d.negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  }
  if (std::isnan(value)) value = 0.0;
  return value;
}

}  // namespace

double ParseReal(std::string_view text) { return ToDouble(ScanDecimal(text), 0); }

double ParseDivided(std::string_view text, int power) { return ToDouble(ScanDecimal(text), power); }

std::int32_t TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  double t = std::trunc(value);
  if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(t);
}

std::int32_t ParseWhole(std::string_view text) {
  DecimalText d = ScanDecimal(text);
  if (!d.valid) return 0;
  // Whole part only, so a long fraction cannot round the integer up.
  d.frac_digits.clear();
  if (d.int_digits.empty()) return 0;
  return TruncateToInt(ToDouble(d, 0));
}

double RoundHalfAwayFromZero(double value, int decimals) {
  if (!std::isfinite(value)) return 0.0;
  if (value == 0.0) return 0.0;
  // A whole value below 10^15 has all its digits among the 15 kept below, so every place at or
  // right of the decimal point is 0 and the value comes back unchanged: skip the digit work.
  if (decimals >= 0 && std::fabs(value) < 1e15 && std::trunc(value) == value) return value;
  // Most amounts are not near a half at the wanted place. Below 10^12 once scaled, the scaled
  // value and its 15 significant digits differ by less than 10^-3, so when the scaled value lies
  // within 0.49 of a whole k, the digits round to k too, and k / 10^decimals is the double that
  // reading those digits back gives (both are correctly rounded). Values near a half, and larger
  // ones, take the digit work below.
  if (decimals >= 0 && decimals <= 15) {
    const double power = ExactPowerOfTen(decimals);
    const double scaled = std::fabs(value) * power;
    if (scaled < 1e12) {
      const double k = std::nearbyint(scaled);
      if (std::fabs(scaled - k) <= 0.49) {
        if (k == 0) return 0.0;
        const double magnitude = k / power;
        return value < 0 ? -magnitude : magnitude;
      }
    }
  }
  char buf[64];
  // to_chars with a precision is exact like printf's "%.14e" and gives the same characters.
  auto res =
      std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 14);
  *res.ptr = '\0';
  // buf holds d.dddddddddddddde[+-]XX: 15 significant digits and a decimal exponent.
  char mant_buf[32];
  std::size_t mant_len = 0;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p) {
    if (IsDigit(*p)) mant_buf[mant_len++] = *p;
  }
  std::string mant(mant_buf, mant_len);
  int exp10 = std::atoi(p + 1);
  // The digit string mant stands for 0.mant x 10^(exp10 + 1). Keep digits up to the wanted place.
  int keep = exp10 + 1 + decimals;
  if (keep < 0) return 0.0;
  if (keep >= static_cast<int>(mant.size())) return value;  // already exact at that place
  bool round_up = mant[keep] >= '5';
  if (keep == 0) {
    if (!round_up) return 0.0;
    double unit = std::strtod(("1e" + std::to_string(-decimals)).c_str(), nullptr);
    return value < 0 ? -unit : unit;
  }
  std::string kept = mant.substr(0, keep);
  // Add one unit in the last kept place by text.
  if (round_up) {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0) {
      if (kept[i] == '9') {
        kept[i] = '0';
        --i;
      } else {
        ++kept[i];
        break;
      }
    }
    if (i < 0) kept.insert(kept.begin(), '1'), ++keep;
  }
  std::string text =
      kept + "e" + std::to_string(-decimals + (static_cast<int>(kept.size()) - keep));
  double magnitude = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(magnitude)) magnitude = std::numeric_limits<double>::max();
  return value < 0 ? -magnitude : magnitude;
}

double ExactPowerOfTen(int n) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  return kPowers[n];
}

double SafeDivide(double a, double b) {
  if (b == 0.0 || std::isnan(b)) return 0.0;
  double q = a / b;
  return std::isfinite(q) ? q : 0.0;
}

std::string FormatNumber(double value) {
  std::string out;
  AppendNumber(out, value);
  return out;
}

void AppendNumber(std::string& out, double value) {
  if (!std::isfinite(value) || value == 0.0) {
    out += '0';
    return;
  }
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  out.append(buf, res.ptr);
}

std::string FormatWhole(std::int64_t value) { return std::to_string(value); }

}  // namespace tavir
