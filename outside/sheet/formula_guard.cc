/*
 * Tests a text's first byte alone and prefixes an apostrophe on a match; guarding twice adds
 * nothing more, since an apostrophe is not itself matched.
 */
#include "outside/sheet/formula_guard.h"

namespace tavir::sheet {

bool StartsLikeFormula(std::string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      return true;
    default:
      return false;
  }
}

std::string GuardedText(std::string_view text) {
  std::string out;
  if (StartsLikeFormula(text)) out += '\'';
  out += text;
  return out;
}

}  // namespace tavir::sheet
