// Display pictures of the report (see pictures.h).
//
// Choices of this program: digits are grouped by thousands with "," and the decimal mark is "."
// ("1,234,567.89"); a negative value always shows a leading "-" (hiding the sign would misstate an
// amount); a number never loses a digit or its separators to the picture's width: the report is
// the clerk's evidence of what was posted, and the layout gives its fields the room their values
// need; a picture this program does not know shows the plain value, so a malformed picture never
// stops a report.
#include "outside/report/pictures.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "outside/base/dates.h"
#include "outside/base/decimal.h"
#include "outside/base/text.h"

namespace tavir::report {
namespace {

// Widths above this are not a real picture; treating them as malformed keeps a fuzzed picture
// from asking for megabytes of blanks.
constexpr int kMaxWidth = 255;

struct NumberPicture {
  int width = 0;
  int decimals = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Reads a run of digits at s[pos] as a width of 1..kMaxWidth.
std::optional<int> ReadCount(const std::string& s, std::size_t& pos) {
  int value = 0;
  std::size_t start = pos;
  while (pos < s.size() && IsDigit(s[pos])) {
    value = value * 10 + (s[pos] - '0');
    if (value > kMaxWidth) return std::nullopt;
    ++pos;
  }
  if (pos == start || value == 0) return std::nullopt;
  return value;
}

// "n9", "N-9.2", "n-11" (the "-" is optional; a leading "@" is tolerated).
std::optional<NumberPicture> ParseNumber(const std::string& p) {
  std::size_t pos = 1;
  if (pos < p.size() && p[pos] == '-') ++pos;
  auto width = ReadCount(p, pos);
  if (!width) return std::nullopt;
  NumberPicture np{*width, 0};
  if (pos < p.size() && p[pos] == '.') {
    ++pos;
    std::size_t start = pos;
    while (pos < p.size() && IsDigit(p[pos])) {
      np.decimals = np.decimals * 10 + (p[pos++] - '0');
      if (np.decimals > 15) return std::nullopt;  // also keeps a long digit run from overflowing
    }
    if (pos == start || np.decimals >= np.width) return std::nullopt;
  }
  if (pos != p.size()) return std::nullopt;
  return np;
}

// |value| with `decimals` places, as printf's "%.*f" prints it, into buf (at least 400 chars).
std::string_view PrintFixed(char* buf, std::size_t size, double value, int decimals) {
  const double a = std::fabs(value);
  // The usual amount is far below 2^50 once scaled: its scaled value is then a whole number k
  // plus an error of at most 1/8 from the multiplication. When that product lies within 1/4 of
  // k, the exact value lies within 3/8 of it, so the correctly rounded printing is k itself:
  // its digits with the point set `decimals` places from the right.
  const double scaled = a * ExactPowerOfTen(decimals);
  if (scaled < 0x1p50) {
    const double k = std::nearbyint(scaled);
    if (std::fabs(scaled - k) < 0.25) {
      char digits[24];
      auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(k)).ptr;
      std::size_t n = static_cast<std::size_t>(end - digits);
      const std::size_t d = static_cast<std::size_t>(decimals);
      char* o = buf;
      if (n <= d) {  // below 1: "0." and the leading zeros of the fraction
        *o++ = '0';
        *o++ = '.';
        for (std::size_t i = n; i < d; ++i) *o++ = '0';
        o = std::copy(digits, end, o);
      } else {
        o = std::copy(digits, digits + (n - d), o);
        if (d > 0) {
          *o++ = '.';
          o = std::copy(digits + (n - d), end, o);
        }
      }
      return std::string_view(buf, static_cast<std::size_t>(o - buf));
    }
  }
  // to_chars with a precision prints the exact decimal expansion like printf's "%.*f", without
  // printf's cost.
  auto printed = std::to_chars(buf, buf + size, a, std::chars_format::fixed, decimals);
  return std::string_view(
      buf, printed.ec == std::errc() ? static_cast<std::size_t>(printed.ptr - buf) : 0);
}

void FormatNumberPicture(const NumberPicture& np, double number, std::string& out) {
  double r = RoundHalfAwayFromZero(number, np.decimals);
  bool negative = r < 0;
  // Printing is bounded: %.*f of 1.8e308 is 309 digits, 412 characters once grouped.
  char buf[400];
  std::string_view s = PrintFixed(buf, sizeof buf, r, np.decimals);
  const std::size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  const std::string_view frac =
      np.decimals > 0 && dot != std::string_view::npos ? s.substr(dot) : std::string_view();
  const std::size_t n = whole.size(), sign = negative ? 1 : 0;
  const std::size_t length = sign + n + (n > 0 ? (n - 1) / 3 : 0) + frac.size();
  const std::size_t width = std::max(static_cast<std::size_t>(np.width), length);
  out.assign(width, ' ');
  char* o = out.data() + (width - length);
  if (negative) *o++ = '-';
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) *o++ = ',';
    *o++ = whole[i];
  }
  for (char c : frac) *o++ = c;
}

// "d6." / "t4.": a number of digits (the picture's style) and an optional separator.
std::optional<char> ParseDateTime(const std::string& p) {
  std::size_t pos = 1;
  if (!ReadCount(p, pos)) return std::nullopt;
  if (pos == p.size()) return '.';
  if (pos + 1 == p.size() && std::string("./-_: ").find(p[pos]) != std::string::npos) {
    return p[pos] == '_' ? ' ' : p[pos];
  }
  return std::nullopt;
}

std::string WithSeparator(std::string s, char sep) {
  for (char& c : s) {
    if (c == '.') c = sep;
  }
  return s;
}

// "pPagina <<<#p": literal text around digit positions; "#" always shows a digit, "<" shows a
// blank where the number has no more digits. Digits beyond the positions go in front of the
// first position, so a page number is never lost.
void FormatPattern(const std::string& inner, double number, std::string& out) {
  std::int32_t n = TruncateToInt(number);
  std::string digits = std::to_string(n < 0 ? -static_cast<std::int64_t>(n) : n);
  out = inner;
  std::size_t next = digits.size();
  std::size_t first = std::string::npos;
  for (std::size_t i = out.size(); i-- > 0;) {
    char c = out[i];
    if (c != '<' && c != '#') continue;
    first = i;
    if (next > 0) {
      out[i] = digits[--next];
    } else {
      out[i] = c == '#' ? '0' : ' ';
    }
  }
  if (next > 0 && first != std::string::npos) out.insert(first, digits, 0, next);
}

// The picture without a leading "@" (as some layouts write it).
std::string Bare(const std::string& picture) {
  return !picture.empty() && picture[0] == '@' ? picture.substr(1) : picture;
}

std::string LowerCase(const std::string& s) {
  std::string out;
  for (char c : s) out += Lower(c);
  return out;
}

// What a picture that is not understood shows: the text, else a number other than 0.
void Plain(std::string_view text, double number, std::string& out) {
  if (!text.empty()) {
    out.assign(text);
  } else if (number != 0 && std::isfinite(number)) {
    out = FormatNumber(number);
  } else {
    out.clear();
  }
}

}  // namespace

Picture::Picture(const std::string& picture) {
  // Only the picture's letter has a case; what follows it is digits and marks.
  const std::string p = Bare(picture);
  if (p.empty()) return;
  switch (Lower(p[0])) {
    case 's': {
      std::size_t pos = 1;
      auto n = ReadCount(p, pos);
      if (!n || pos != p.size()) return;
      kind_ = Kind::kText;
      width_ = *n;
      return;
    }
    case 'd':
    case 't': {
      auto sep = ParseDateTime(p);
      if (!sep) return;
      kind_ = Lower(p[0]) == 'd' ? Kind::kDate : Kind::kTime;
      separator_ = *sep;
      return;
    }
    case 'n': {
      auto np = ParseNumber(p);
      if (!np) return;
      kind_ = Kind::kNumber;
      width_ = np->width;
      decimals_ = np->decimals;
      return;
    }
    case 'p': {
      if (p.size() < 2 || Lower(p.back()) != 'p') return;
      kind_ = Kind::kPattern;
      pattern_ = p.substr(1, p.size() - 2);
      return;
    }
    default:
      return;
  }
}

void Picture::Format(std::string_view text, double number, std::string& out) const {
  switch (kind_) {
    case Kind::kPlain:
      Plain(text, number, out);
      return;
    case Kind::kText:
      out.assign(RTrimmed(CutView(text, static_cast<std::size_t>(width_))));
      return;
    case Kind::kDate:
      if (!std::isfinite(number) || number <= 0) {
        out.clear();
      } else if (number > ToDayNumber(9999, 12, 31)) {
        // Day numbers beyond 31.12.9999 are not dates of the payroll.
        out.assign(10, '#');
      } else {
        out = WithSeparator(FormatDate(TruncateToInt(number)), separator_);
      }
      return;
    case Kind::kTime:
      if (!std::isfinite(number) || number <= 0) {
        out.clear();
      } else {
        out = WithSeparator(FormatTime(TruncateToInt(number)), separator_);
      }
      return;
    case Kind::kNumber:
      FormatNumberPicture(NumberPicture{width_, decimals_}, number, out);
      return;
    case Kind::kPattern:
      FormatPattern(pattern_, number, out);
      return;
  }
}

std::string Picture::Format(std::string_view text, double number) const {
  std::string out;
  Format(text, number, out);
  return out;
}

std::string FormatPicture(const std::string& picture, const std::string& text, double number) {
  return Picture(picture).Format(text, number);
}

int PictureChars(const std::string& picture) {
  std::string p = Bare(picture);
  if (p.empty()) return 0;
  std::string lower = LowerCase(p);
  std::size_t pos = 1;
  switch (lower[0]) {
    case 's': {
      auto n = ReadCount(lower, pos);
      return n && pos == lower.size() ? *n : 0;
    }
    case 'd':
      return ParseDateTime(lower) ? 10 : 0;
    case 't':
      return ParseDateTime(lower) ? 8 : 0;
    case 'n': {
      auto np = ParseNumber(lower);
      return np ? np->width : 0;
    }
    case 'p':
      return p.size() >= 2 && Lower(p.back()) == 'p' ? static_cast<int>(CharCount(p) - 2) : 0;
    default:
      return 0;
  }
}

bool IsNumberPicture(const std::string& picture) {
  std::string lower = LowerCase(Bare(picture));
  return !lower.empty() && lower[0] == 'n' && ParseNumber(lower).has_value();
}

std::string WidestNumber(const std::string& picture, int digits) {
  if (!IsNumberPicture(picture)) return "";
  const NumberPicture np = *ParseNumber(LowerCase(Bare(picture)));
  const int whole = std::clamp(digits, 1, kMaxWidth);
  std::string out = "-";
  for (int i = 0; i < whole; ++i) {
    if (i > 0 && (whole - i) % 3 == 0) out += ',';
    out += '0';
  }
  if (np.decimals > 0) out += '.' + std::string(static_cast<std::size_t>(np.decimals), '0');
  return out;
}

int PictureDigits(const std::string& picture) {
  if (!IsNumberPicture(picture)) return 0;
  const NumberPicture np = *ParseNumber(LowerCase(Bare(picture)));
  return np.decimals > 0 ? np.width - np.decimals - 1 : np.width;
}

}  // namespace tavir::report
