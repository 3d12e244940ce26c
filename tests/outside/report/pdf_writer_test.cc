// The PDF page writer: texts land where they are placed, in the embedded page font, with the
// characters PDF strings must escape and Spanish letters intact, and a condensed text keeps its
// width.
#include "outside/report/pdf_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/base/files.h"
#include "support/pdf_text.h"

namespace tavir::report {
namespace {

using tavir::testing::CommandOutput;
using tavir::testing::PdfPages;
using tavir::testing::PdfWords;

// Each test writes into a directory of its own. The framework calls TearDown even after a failed
// ASSERT has left the test body early, so the directory is removed either way.
class PdfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakePrivateTempDir("tavir-pdf-test"); }
  void TearDown() override { RemoveTree(dir_); }
  std::string dir_;
};

TEST_F(PdfWriterTest, PagesHoldTheirTextsInTheEmbeddedFont) {
  const std::string path = dir_ + "/r.pdf";
  Status status;
  auto pdf = MakePdfWriter(path, status);
  ASSERT_NE(pdf, nullptr) << status.text;
  PageFont font = ResolveFont("Draft 12cpi", 8, 0, 0);
  PageGeometry page;
  for (int p = 1; p <= 2; ++p) {
    status = pdf->BeginPage(page, font);
    ASSERT_TRUE(status.ok()) << status.text;
    // Positions and widths are in thousandths of an inch. The fourth value is the width to fit,
    // where 0 keeps the natural width, and the last makes x the right edge instead of the left.
    PlacedText left{"Pagina " + std::to_string(p), 1000, 1000, 0, false};
    PlacedText special{"(Muñoz) a\\b Óscar", 1000, 1200, 0, false};
    PlacedText number{"1,234.50", 5000, 1200, 0, true};
    pdf->Text(left);
    pdf->Text(special);
    pdf->Text(number);
    status = pdf->EndPage();
    ASSERT_TRUE(status.ok()) << status.text;
  }
  // A PDF's cross-reference table and trailer come at its end, so the file is read back only after
  // Finish.
  status = pdf->Finish();
  ASSERT_TRUE(status.ok()) << status.text;
  EXPECT_EQ(pdf->Files(), std::vector<std::string>{path});

  std::vector<std::string> pages = PdfPages(path);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[1].find("Pagina 2"), std::string::npos) << pages[1];
  EXPECT_NE(pages[0].find("(Muñoz) a\\b Óscar"), std::string::npos) << pages[0];
  std::string fonts = CommandOutput("pdffonts '" + path + "'");
  EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("yes"), std::string::npos) << fonts;  // embedded

  // The right-aligned number ends at its x: 5000 thousandths of an inch are 360 points.
  for (const auto& w : PdfWords(path)) {
    if (w.page == 1 && w.text == "1,234.50") {
      EXPECT_NEAR(w.x_max, 360, 1.5);
    }
    if (w.page == 1 && w.text == "Pagina") {
      // A left-aligned text starts at its x: 1000 thousandths of an inch are 72 points. PdfWords
      // splits at blanks, so "Pagina 1" is found as "Pagina".
      EXPECT_NEAR(w.x_min, 72, 1.5);
    }
  }
}

TEST_F(PdfWriterTest, CondensedTextTakesItsWidth) {
  const std::string path = dir_ + "/c.pdf";
  Status status;
  auto pdf = MakePdfWriter(path, status);
  ASSERT_NE(pdf, nullptr) << status.text;
  PageFont font = ResolveFont("DejaVu Sans Mono", 10, 0, 0);
  status = pdf->BeginPage(PageGeometry{}, font);
  ASSERT_TRUE(status.ok()) << status.text;
  const std::string text = "CONDENSADO";
  const double natural = TextWidth(font, text);
  // The cast drops less than one thousandth of an inch, under 0.072 points and far inside the
  // tolerance below.
  PlacedText t{text, 1000, 1000, static_cast<int>(natural * 0.75), false};
  pdf->Text(t);
  // Drawn on the same page after the condensed text, so a scaling left switched on would narrow
  // this word too.
  PlacedText after{"despues", 1000, 1300, 0, false};
  pdf->Text(after);
  status = pdf->EndPage();
  ASSERT_TRUE(status.ok()) << status.text;
  status = pdf->Finish();
  ASSERT_TRUE(status.ok()) << status.text;
  bool seen = false;
  for (const auto& w : PdfWords(path)) {
    if (w.text == text) {
      seen = true;
      // The factor 0.072 turns thousandths of an inch into points (72 / 1000). Ten characters of
      // about 6 points each are roughly 833 units; three quarters of that is about 625, or 45
      // points.
      EXPECT_NEAR(w.x_max - w.x_min, natural * 0.75 * 0.072, 1.5);
    }
    // The scaling ends with the condensed text.
    if (w.text == "despues") {
      EXPECT_NEAR(w.x_max - w.x_min, TextWidth(font, "despues") * 0.072, 1.5);
    }
  }
  // Without this, a word missing from the page would skip the width check and the test would still
  // pass.
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace tavir::report
