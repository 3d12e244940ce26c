// Decimal helpers: parameter texts to numbers, rounding of amounts, and the number form of trace
// lines and exports. Parameter texts are read in decimal, so "150" divided by 100 is exactly 1.5;
// no result is ever an infinity or a NaN.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavir {

// The number a parameter text holds: blanks around it are ignored, then the longest prefix of the
// form [sign] digits [. digits] or [sign] . digits is read; no such prefix gives 0 ("1e400" is 1).
// Values beyond the largest finite double are clamped to it.
double ParseReal(std::string_view text);
// The same number divided by 10^power in decimal ("250", 3 gives 0.25).
double ParseDivided(std::string_view text, int power);
// The same number with its fraction dropped toward zero, clamped to the 32-bit range.
std::int32_t ParseWhole(std::string_view text);
// A real turned into a 32-bit whole number: fraction dropped, clamped; NaN gives 0.
std::int32_t TruncateToInt(double value);

// value rounded to `decimals` fraction digits, halves away from zero, on the value's
// 15-significant-digit decimal form (1234.4999999999998 gives 1235). Non-finite values give 0.
double RoundHalfAwayFromZero(double value, int decimals);

// q = a / b, or 0 when b is 0 or the quotient is not finite.
double SafeDivide(double a, double b);
// 10^n for n from 0 to 15, each exact in a double.
double ExactPowerOfTen(int n);

// The shortest fixed-notation decimal text that reads back as the same double: no exponent,
// no thousands separator, "-" only for negative values, no fraction part for whole values.
std::string FormatNumber(double value);
// The same, appended to `out`.
void AppendNumber(std::string& out, double value);
// Decimal digits of a whole number, "-" when negative.
std::string FormatWhole(std::int64_t value);

}  // namespace tavir
