/*
 * Trims, upper-cases, measures, cuts and compares text held as UTF-8 bytes. Measuring and cutting
 * recognise a character by its first byte and do not check that sequences are well formed. Padding
 * builds on both, while the comparisons work on trimmed views and so copy nothing.
 */
#include "outside/base/text.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tavir {

std::string RTrim(std::string_view s) { return std::string(RTrimmed(s)); }

// Drops trailing NUL bytes as well as blanks, in any mix.
std::string_view RTrimmed(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\0')) --end;
  return s.substr(0, end);
}

static char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperChar(c);
  return out;
}

bool IsBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

static bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t CharCount(std::string_view s) {
  // Eight bytes at a time: a continuation byte has its top bit set and the next one clear.
  std::size_t continuations = 0, i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, sizeof w);
    // The shift brings each byte's second-highest bit under its top bit, and the mask discards
    // what crosses into a neighbouring byte, so byte order does not matter. For C3 B1 only B1
    // counts: two bytes less one continuation make one character.
    continuations += static_cast<std::size_t>(std::popcount(w & ~(w << 1) & 0x8080808080808080ULL));
  }
  for (; i < s.size(); ++i) continuations += IsContinuation(s[i]) ? 1 : 0;
  return s.size() - continuations;
}

std::string Cut(std::string_view s, std::size_t n) { return std::string(CutView(s, n)); }

std::string_view CutView(std::string_view s, std::size_t n) {
  if (s.size() <= n) return s;  // no more characters than bytes
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!IsContinuation(s[i])) {
      // Stops at the first byte of character n + 1, so the last kept character is whole: cutting
      // 61 C3 B1 62 to 2 keeps the first three bytes.
      if (chars == n) return s.substr(0, i);
      ++chars;
    }
  }
  return s;
}

std::string Fixed(std::string_view s, std::size_t n) {
  std::string out = Cut(s, n);
  std::size_t have = CharCount(out);
  if (have < n) out.append(n - have, ' ');
  return out;
}

bool SameText(std::string_view a, std::string_view b) { return RTrimmed(a) == RTrimmed(b); }

bool SameCode(std::string_view a, std::string_view b) {
  a = RTrimmed(a);
  b = RTrimmed(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

}  // namespace tavir
