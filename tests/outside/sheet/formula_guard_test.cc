// The guard of texts bound for a spreadsheet: every text a spreadsheet could take for a formula
// gets a leading apostrophe; every other text is left as it is.
#include "outside/sheet/formula_guard.h"

#include <gtest/gtest.h>

namespace tavir::sheet {
namespace {

TEST(FormulaGuard, GuardsTextsThatStartLikeAFormula) {
  struct Case {
    std::string text, guarded;
  } const kCases[] = {
      {"=HYPERLINK(\"http://x.test\")", "'=HYPERLINK(\"http://x.test\")"},
      {"+1+1", "'+1+1"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1:A2)", "'@SUM(A1:A2)"},
      {"\t=1", "'\t=1"},
      {"\r=1", "'\r=1"},
      {"=", "'="},
      // Left as they are: texts that only hold such a character further on, and empty texts.
      {"Acosta Romero Inés", "Acosta Romero Inés"},
      {"R101", "R101"},
      {"a=b", "a=b"},
      {" =1", " =1"},
      {"'=1", "'=1"},
      {"", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(GuardedText(c.text), c.guarded) << c.text;
    EXPECT_EQ(StartsLikeFormula(c.text), c.text != c.guarded) << c.text;
  }
}

}  // namespace
}  // namespace tavir::sheet
