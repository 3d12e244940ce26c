// The guard of every text bound for a spreadsheet: a text that a spreadsheet would take for a
// formula (one that begins with "=", "+", "-", "@", a tab or a carriage return) gets a leading
// apostrophe, so that a name such as =HYPERLINK("http://x.test") stays a text when the file is
// opened. Numbers are not texts and are never guarded: a negative amount stays a number.
#pragma once

#include <string>
#include <string_view>

namespace tavir::sheet {

// True when a spreadsheet could read `text` as a formula.
bool StartsLikeFormula(std::string_view text);

// `text` as it may go into a spreadsheet: with a leading apostrophe when it starts like a
// formula, otherwise unchanged.
std::string GuardedText(std::string_view text);

}  // namespace tavir::sheet
