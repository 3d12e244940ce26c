#include "cli/nearest_name.h"

#include <algorithm>
#include <cstddef>

namespace tavir {
namespace {

// The characters of a UTF-8 text, each a code point, ASCII letters in lower case.
std::u32string CodePoints(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? c : c & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) {
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (point >= 'A' && point <= 'Z') point += 'a' - 'A';
    out.push_back(point);
    i += length;
  }
  return out;
}

// Edits (insertions, deletions, substitutions, swaps of two neighbours) from a to b.
std::size_t Distance(const std::u32string& a, const std::u32string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

std::u32string WithoutDashes(std::u32string s) {
  s.erase(0, s.find_first_not_of(U'-'));
  return s;
}

}  // namespace

std::string NearestName(const std::string& word, const std::vector<std::string>& candidates) {
  const std::u32string w = WithoutDashes(CodePoints(word));
  if (w.empty()) return "";
  const std::size_t allowed = w.size() <= 4 ? 1 : 2;
  std::string best;
  std::size_t best_distance = allowed + 1;
  for (const std::string& candidate : candidates) {
    const std::u32string c = WithoutDashes(CodePoints(candidate));
    std::size_t d = Distance(w, c);
    // The start of a name is as near as one edit: "--reempl" for "--reemplazar".
    if (w.size() >= 3 && c.size() > w.size() && c.compare(0, w.size(), w) == 0)
      d = std::min<std::size_t>(d, 1);
    if (d < best_distance) {
      best = candidate;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace tavir
