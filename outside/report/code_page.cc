#include "outside/report/code_page.h"

#include <cstdint>
#include <cstring>

namespace tavir::report {
namespace {

// Code points 0x80..0x9F of Windows-1252; 0 where the code page has no character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] != 0 && kCp1252High[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

char32_t Cp1252Char(unsigned char code) {
  return code >= 0x80 && code < 0xA0 ? kCp1252High[code - 0x80] : code;
}

// UTF-8 to Windows-1252; a malformed UTF-8 sequence counts as one unmappable character.
void Utf8ToCp1252(std::string_view s, std::string& out) {
  // Plain ASCII (every number, most texts) is the same in both; it is told eight bytes at a time.
  std::uint64_t high = 0;
  std::size_t at = 0;
  for (; at + 8 <= s.size(); at += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + at, sizeof w);
    high |= w;
  }
  for (; at < s.size(); ++at) high |= static_cast<unsigned char>(s[at]);
  if ((high & 0x8080808080808080ULL) == 0) {
    out.assign(s);
    return;
  }
  out.clear();
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out += '?';
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = s[i + k];
      if ((cc >> 6) != 2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    out += ToCp1252(cp);
    i += len;
  }
}

std::string Utf8ToCp1252(const std::string& utf8) {
  std::string out;
  Utf8ToCp1252(utf8, out);
  return out;
}

}  // namespace tavir::report
