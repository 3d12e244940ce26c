/*
 * Pins down how the text helpers treat blanks, letter case and multi-byte UTF-8 characters, using
 * literal inputs and no shared state.
 */
#include "outside/text.h"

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
  // The bytes of "ñ" and "ú" lie outside ASCII, so they pass through unchanged.
  EXPECT_EQ(Upper("ñandú"), "ñANDú");
}

TEST(Text, IsBlank) {
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank("   "));
  EXPECT_FALSE(IsBlank("  a"));
}

TEST(Text, WidthsCountCharactersNotBytes) {
  // "ñandú" takes 7 bytes in UTF-8 but counts as 5; cutting by bytes could split a letter.
  EXPECT_EQ(CharCount("ñandú"), 5u);
  EXPECT_EQ(Cut("ñandú", 2), "ña");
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
  // Leading blanks count in both comparisons. Only SameCode ignores case, which is why "j" and "J
  // " differ as text.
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
