// Text helpers for the two text kinds of the payroll records: fixed text (blank-padded to its
// width) and bounded text (cut to its width). Widths count characters, so cutting never splits
// a UTF-8 sequence. Code comparisons ignore trailing blanks; most also ignore ASCII case.
#pragma once

#include <string>
#include <string_view>

namespace tavir {

// The text without trailing blanks.
std::string RTrim(std::string_view s);
// The same as a view into s, for callers that only read it.
std::string_view RTrimmed(std::string_view s);
// ASCII letters upper-cased; other bytes unchanged.
std::string Upper(std::string_view s);
// True when the text holds only blanks (or nothing).
bool IsBlank(std::string_view s);
// Number of characters (UTF-8 code points) in s.
std::size_t CharCount(std::string_view s);
// The first n characters of s (all of s when it is shorter).
std::string Cut(std::string_view s, std::size_t n);
// The same as a view into s.
std::string_view CutView(std::string_view s, std::size_t n);
// s cut or blank-padded to exactly n characters: the value of a fixed text of width n.
std::string Fixed(std::string_view s, std::size_t n);
// Equal once trailing blanks are dropped; case counts.
bool SameText(std::string_view a, std::string_view b);
// Equal once trailing blanks are dropped and ASCII letters upper-cased.
bool SameCode(std::string_view a, std::string_view b);

}  // namespace tavir
