// Display pictures of the report: how a field's value shows as text. Text pictures ("s40", "S4")
// show that many characters; dates ("d6.") and times ("t4.") show day.month.year and
// hours.minutes.seconds; number pictures ("n9", "N-9.2") show the value rounded to the picture's
// decimals, digits grouped by thousands with "," and decimals after "."; the pattern "pPagina
// <<<#p" shows a number in its digit positions.
#pragma once

#include <string>
#include <string_view>

namespace tavir::report {

// A picture read once, for showing many values through it: what FormatPicture does, without
// reading the picture again for every value.
class Picture {
 public:
  Picture() = default;  // the empty picture: the plain value
  explicit Picture(const std::string& picture);
  // The value shown through the picture, as FormatPicture shows it, into `out` (its room kept).
  void Format(std::string_view text, double number, std::string& out) const;
  std::string Format(std::string_view text, double number) const;

 private:
  enum class Kind : unsigned char { kPlain, kText, kDate, kTime, kNumber, kPattern };
  Kind kind_ = Kind::kPlain;
  int width_ = 0;      // text: the characters shown; number: the least width
  int decimals_ = 0;   // number
  char separator_ = '.';  // date and time
  std::string pattern_;   // the digit positions and the text around them
};

// A value shown through a picture: text pictures take the text, the others the number. A number
// always shows in full, grouped by thousands, with a leading "-" when negative, right-aligned in
// the picture's width when shorter and wider than the picture when it needs more room; a page
// number with more digits than the pattern's positions shows all its digits. A picture that is
// not understood shows the plain text (or the number when the text is empty).
std::string FormatPicture(const std::string& picture, const std::string& text, double number);
// How many characters a picture shows ("s40": 40, "d6.": 10, "t4.": 8, "N-9.2": 9); 0 when the
// picture is empty or not understood.
int PictureChars(const std::string& picture);
// True for the number pictures ("n9", "N-9.2"): their values are right-aligned in their width.
bool IsNumberPicture(const std::string& picture);
// The widest text a number picture shows for values of up to `digits` whole digits: a minus
// sign, the digits as "0", their group separators and the decimals ("-0,000.00" for "N-9.2" and
// 4). Empty for a picture that is not a number picture.
std::string WidestNumber(const std::string& picture, int digits);
// The whole digits a number picture holds in its width without separators ("N-9.2": 6, "n9":
// 9); 0 for other pictures.
int PictureDigits(const std::string& picture);

}  // namespace tavir::report
