/*
 * Fixes how the text helpers treat trailing blanks, letter case and widths. Widths count UTF-8
 * characters, so "ñ" is one although it takes two bytes.
 */
#include "outside/base/text.h"

#include <gtest/gtest.h>

namespace tavir {
namespace {

TEST(Text, RTrimDropsTrailingBlanksOnly) {
  EXPECT_EQ(RTrim("  ab  "), "  ab");
  EXPECT_EQ(RTrim("   "), "");
  EXPECT_EQ(RTrim(""), "");
  EXPECT_EQ(RTrim("a b"), "a b");
}

TEST(Text, UpperChangesAsciiLettersOnly) {
  EXPECT_EQ(Upper("abc xyZ"), "ABC XYZ");
  // The bytes of "ñ" and "ú" lie outside ASCII and pass through unchanged.
  EXPECT_EQ(Upper("ñandú"), "ñANDú");
}

TEST(Text, IsBlank) {
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank("   "));
  EXPECT_FALSE(IsBlank("  a"));
}

TEST(Text, WidthsCountCharactersNotBytes) {
  EXPECT_EQ(CharCount("ñandú"), 5u);
  // Every piece of a text whose two-, three- and four-byte characters fall across eight-byte
  // boundaries: the count is the number of bytes that do not continue a character.
  const std::string mixed = "Año 2024: ñandú €12,50 𝄞 Peña Muñoz ÁÉÍÓÚ ~ 1234567";
  // Pieces may also begin or end inside a character; continuation bytes without their first byte
  // count as nothing.
  for (std::size_t from = 0; from < mixed.size(); ++from) {
    for (std::size_t n = 0; from + n <= mixed.size(); ++n) {
      const std::string_view piece(mixed.data() + from, n);
      std::size_t expected = 0;
      for (unsigned char c : piece) expected += (c & 0xC0) != 0x80 ? 1 : 0;
      ASSERT_EQ(CharCount(piece), expected) << from << " " << n;
    }
  }
  EXPECT_EQ(Cut("ñandú", 2), "ña");
  // Cut only shortens, while Fixed also pads with blanks to the width.
  EXPECT_EQ(Cut("ñandú", 9), "ñandú");
  EXPECT_EQ(Cut("abc", 0), "");
  EXPECT_EQ(Fixed("ab", 4), "ab  ");
  EXPECT_EQ(Fixed("ñandú", 3), "ñan");
  EXPECT_EQ(Fixed("", 2), "  ");
}

TEST(Text, ComparisonsIgnoreTrailingBlanks) {
  struct Case {
    const char* a;
    const char* b;
    bool same_text;
    bool same_code;
  };
  // SameCode also ignores case, so "j" equals "J "; leading blanks count in both comparisons.
  const Case kCases[] = {
      {"A  ", "A", true, true}, {"j", "J ", false, true},    {" A", "A", false, false},
      {"", "   ", true, true},  {"ab", "abc", false, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(SameText(c.a, c.b), c.same_text) << c.a << "|" << c.b;
    EXPECT_EQ(SameCode(c.a, c.b), c.same_code) << c.a << "|" << c.b;
  }
}

}  // namespace
}  // namespace tavir
