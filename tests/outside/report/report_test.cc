// The banded engine on a small layout of its own: a body of five lines, so that groups cross
// pages. The pages are read back from the PDF with pdftotext.
#include "outside/report/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/pdf_text.h"
#include "support/scratch.h"

namespace tavir::report {
namespace {

using tavir::testing::Occurrences;
using tavir::testing::PdfPages;
using tavir::testing::ScratchDir;

struct Row {
  std::string group;
  int line = 0;
  double amount = 0;
};

Control Text(std::string text, int x, int y) {
  Control c;
  c.text = std::move(text);
  c.x = x, c.y = y;
  return c;
}

Control NumberOf(const double* v, int x, Sum sum = Sum::kNone) {
  Control c;
  c.picture = "n9";
  c.x = x, c.y = 20;
  c.number_value = [v] { return *v; };
  c.sum = sum;
  return c;
}

// Title and page number on top; "Grupo X" per group, "Linea NN  amount" per detail,
// "Subtotal X" per group and "Acumulado" (never restarting) at the foot of every page.
Layout SmallLayout(const Row* row) {
  Layout l;
  l.paper_width = 8500, l.paper_height = 4000;
  l.body_x = 500, l.body_y = 1000, l.body_width = 7500, l.body_height = 1000;
  l.page_header = Band{500, 300, 7500, 600, {}};
  l.page_header.controls.push_back(Text("Listado de prueba", 0, 0));
  Control page;
  page.picture = "pPagina <<<#p";
  page.page_number = true;
  page.x = 5000;
  l.page_header.controls.push_back(page);

  l.group_header = Band{0, 0, 7500, 200, {}};
  Control g;
  g.picture = "s10";
  g.x = 0, g.y = 20;
  g.text_value = [row] { return "Grupo " + row->group; };
  l.group_header.controls.push_back(g);

  l.detail = Band{0, 0, 7500, 200, {}};
  Control line;
  line.x = 300, line.y = 20;
  line.text_value = [row] { return "Linea " + std::to_string(100 + row->line).substr(1); };
  l.detail.controls.push_back(line);
  l.detail.controls.push_back(NumberOf(&row->amount, 3000));

  l.group_footer = Band{0, 0, 7500, 200, {}};
  Control sub;
  sub.x = 300, sub.y = 20;
  sub.text = "Subtotal";
  l.group_footer.controls.push_back(sub);
  l.group_footer.controls.push_back(NumberOf(&row->amount, 3000, Sum::kGroup));

  l.page_footer = Band{500, 3300, 7500, 200, {}};
  l.page_footer.controls.push_back(Text("Acumulado", 300, 20));
  l.page_footer.controls.push_back(NumberOf(&row->amount, 3000, Sum::kReport));
  l.break_value = [row] { return row->group; };
  return l;
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  int line = 0;
  for (auto [group, count] : {std::pair{"A", 4}, {"B", 6}, {"C", 1}}) {
    for (int i = 0; i < count; ++i, ++line) rows.push_back(Row{group, line + 1, line + 1.0});
  }
  return rows;
}

// The number shown after `label` on a page, or -1.
long NumberAfter(const std::string& page, const std::string& label) {
  std::smatch m;
  std::regex re(label + R"(\s+([\d,]+))");
  if (!std::regex_search(page, m, re)) return -1;
  std::string digits;
  for (char c : m[1].str()) {
    if (c != ',') digits += c;
  }
  return std::stol(digits);
}

TEST(Report, BandsAcrossPagesWithRunningTotals) {
  ScratchDir dir;
  Row row;
  Report report(SmallLayout(&row));
  Status status;
  status = report.Open({dir.File("img"), dir.File("r.pdf"), dir.File("png"), 2});
  ASSERT_TRUE(status.ok()) << status.text;
  for (const Row& r : Rows()) {
    row = r;
    report.PrintDetail();
  }
  report.EndLastPage();
  report.Close();
  EXPECT_TRUE(report.Error().ok()) << report.Error().text;

  std::vector<std::string> pages = PdfPages(report.PdfPath());
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(static_cast<int>(pages.size()), report.PageCount());
  EXPECT_EQ(report.PageImages().size(), pages.size());
  EXPECT_EQ(report.PreviewImages().size(), 2u);

  std::string all;
  long running = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::string& page = pages[p];
    all += page;
    EXPECT_EQ(Occurrences(page, "Listado de prueba"), 1) << "page " << p + 1;
    EXPECT_TRUE(std::regex_search(page, std::regex("Pagina +" + std::to_string(p + 1) + "\\n")))
        << page;
    // The page total is every detail line printed so far.
    std::regex detail(R"(Linea (\d\d)\s+(\d+))");
    for (std::sregex_iterator it(page.begin(), page.end(), detail), end; it != end; ++it) {
      running += std::stol((*it)[2].str());
    }
    EXPECT_EQ(NumberAfter(page, "Acumulado"), running) << page;
  }
  EXPECT_EQ(running, 66);
  // One header and one footer per group, even for B, whose lines cross a page break; the group
  // sums restart after each footer.
  for (const char* g : {"A", "B", "C"}) {
    EXPECT_EQ(Occurrences(all, std::string("Grupo ") + g), 1) << g;
  }
  std::vector<long> subtotals;
  std::regex sub(R"(Subtotal\s+(\d+))");
  for (std::sregex_iterator it(all.begin(), all.end(), sub), end; it != end; ++it) {
    subtotals.push_back(std::stol((*it)[1].str()));
  }
  EXPECT_EQ(subtotals, (std::vector<long>{1 + 2 + 3 + 4, 5 + 6 + 7 + 8 + 9 + 10, 11}));
  // Group B starts on page 1 or 2 and ends on a later page: its header is not repeated.
  EXPECT_EQ(Occurrences(pages[2], "Grupo B") + Occurrences(pages[1], "Grupo B") +
                Occurrences(pages[0], "Grupo B"),
            1);
  for (int i = 1; i <= 11; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "Linea %02d", i);
    EXPECT_EQ(Occurrences(all, line), 1) << line;
  }
}

TEST(Report, NoDetailStillGivesOnePage) {
  ScratchDir dir;
  Row row;
  Report report(SmallLayout(&row));
  Status status;
  status = report.Open({dir.File("img"), dir.File("r.pdf"), "", 0});
  ASSERT_TRUE(status.ok()) << status.text;
  report.EndLastPage();
  report.PrintDetail();  // after the end nothing more is printed
  report.Close();
  std::vector<std::string> pages = PdfPages(report.PdfPath());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Occurrences(pages[0], "Grupo"), 0);
  EXPECT_EQ(NumberAfter(pages[0], "Acumulado"), 0);
  EXPECT_EQ(report.PageImages().size(), 1u);
}

TEST(Report, LandscapeSwapsThePaperAndFitsMoreLines) {
  ScratchDir dir;
  Row row;
  auto pages_for = [&](bool landscape, std::string* size) {
    Report report(SmallLayout(&row));

    std::string pdf = dir.File(landscape ? "l.pdf" : "p.pdf");
    Status status = report.Open({"", pdf, "", 0});
    EXPECT_TRUE(status.ok()) << status.text;
    if (landscape) report.SetLandscape();
    for (const Row& r : Rows()) {
      row = r;
      report.PrintDetail();
    }
    report.EndLastPage();
    report.Close();
    *size = tavir::testing::CommandOutput("pdfinfo '" + pdf + "' | grep 'Page size'");
    return report.PageCount();
  };
  std::string portrait_size, landscape_size;
  int portrait = pages_for(false, &portrait_size);
  int landscape = pages_for(true, &landscape_size);
  EXPECT_NE(portrait_size.find("612 x 288"), std::string::npos) << portrait_size;
  EXPECT_NE(landscape_size.find("288 x 612"), std::string::npos) << landscape_size;
  EXPECT_LT(landscape, portrait);
}

TEST(Report, ManyPagesAreWrittenOnePageAtATime) {
  ScratchDir dir;
  Row row;
  Report report(SmallLayout(&row));
  Status status;
  status = report.Open({dir.File("img"), dir.File("r.pdf"), dir.File("png"), 1});
  ASSERT_TRUE(status.ok());
  for (int i = 0; i < 3000; ++i) {
    row = Row{std::to_string(i / 7), i % 100, 1};
    report.PrintDetail();
    // A finished page is on disk at once.
    if (!report.PageImages().empty()) {
      ASSERT_TRUE(std::filesystem::exists(report.PageImages().back()));
    }
  }
  report.EndLastPage();
  report.Close();
  EXPECT_GT(report.PageCount(), 500);
  EXPECT_EQ(static_cast<int>(report.PageImages().size()), report.PageCount());
  EXPECT_EQ(report.PreviewImages().size(), 1u);
  std::vector<std::string> pages = PdfPages(report.PdfPath());
  ASSERT_EQ(static_cast<int>(pages.size()), report.PageCount());
  EXPECT_EQ(NumberAfter(pages.back(), "Acumulado"), 3000);
}

// Two number columns that the layout puts closer than their widest values need, a third holding
// more digits than its picture, and a total under each: every value shows in full, a blank apart
// from its neighbours, and each column keeps one right edge in the detail and the total lines.
TEST(Report, ColumnsMakeRoomForTheirWidestValues) {
  ScratchDir dir;
  double a = 0, b = 0, c = 0;
  Layout l;
  l.paper_width = 8500, l.paper_height = 4000;
  l.body_x = 500, l.body_y = 500, l.body_width = 7500, l.body_height = 2500;
  l.char_pitch = 67;
  auto number = [](const double* v, int x, int digits, Sum sum) {
    Control n;
    n.picture = "N-9";
    n.x = x, n.y = 20, n.digits = digits, n.sum = sum;
    n.number_value = [v] { return *v; };
    return n;
  };
  l.detail = Band{0, 0, 7500, 200, {}};
  l.group_footer = Band{0, 0, 7500, 200, {}};
  for (auto [band, sum] : {std::pair{&l.detail, Sum::kNone}, {&l.group_footer, Sum::kGroup}}) {
    band->controls.push_back(Text("Linea", 0, 20));
    band->controls.push_back(number(&a, 300, 12, sum));
    band->controls.push_back(number(&b, 700, 12, sum));  // the positions leave 400 for 15 chars
    band->controls.push_back(number(&c, 1500, 0, sum));  // 9 digits
  }
  l.break_value = [] { return std::string("G"); };
  Report report(l);
  const std::string pdf = dir.File("r.pdf");
  Status status = report.Open({"", pdf, "", 0});
  ASSERT_TRUE(status.ok()) << status.text;
  const double kRows[][3] = {{-123456789012, 999999999999, 1234567890123}, {1, -2, 3}};
  for (const auto& row : kRows) {
    a = row[0], b = row[1], c = row[2];
    report.PrintDetail();
  }
  report.EndLastPage();
  report.Close();
  ASSERT_TRUE(report.Error().ok()) << report.Error().text;

  std::vector<tavir::testing::PdfWord> words = tavir::testing::PdfWords(pdf);
  auto find = [&](const std::string& text) {
    for (const auto& w : words) {
      if (w.text == text) return w;
    }
    ADD_FAILURE() << text << " not shown";
    return tavir::testing::PdfWord{};
  };
  const double blank = 0.6 * 8 * 0.9;  // points: a blank of the monospaced face at 8 points
  const char* kLines[][3] = {{"-123,456,789,012", "999,999,999,999", "1,234,567,890,123"},
                             {"1", "-2", "3"},
                             {"-123,456,789,011", "999,999,999,997", "1,234,567,890,126"}};
  for (const auto& line : kLines) {
    EXPECT_GE(find(line[0]).x_min - find("Linea").x_max, blank) << line[0];
    EXPECT_GE(find(line[1]).x_min - find(line[0]).x_max, blank) << line[1];
    EXPECT_GE(find(line[2]).x_min - find(line[1]).x_max, blank) << line[2];
    for (int col = 0; col < 3; ++col) {
      EXPECT_NEAR(find(line[col]).x_max, find(kLines[0][col]).x_max, 0.5) << line[col];
    }
  }
}

}  // namespace
}  // namespace tavir::report

namespace tavir::report {
namespace {

// The fonts embedded in a PDF, as pdffonts lists them.
std::string FontsOf(const std::string& pdf) {
  return tavir::testing::CommandOutput("pdffonts '" + pdf + "'");
}

TEST(Report, FontOverrideAndFallbackToMonospace) {
  ScratchDir dir;
  Row row{"A", 1, 5};
  struct Case {
    Font font;
    const char* embedded;
  };
  const Case kCases[] = {
      {Font{"Draft 12cpi", 8, 0, 400}, "DejaVuSansMono"},  // not installed: the monospaced face
      {Font{"DejaVu Serif", 9, 0, 700}, "DejaVuSerif-Bold"},
  };
  for (const Case& c : kCases) {
    std::string pdf = dir.File(std::string(c.embedded) + ".pdf");
    Report report(SmallLayout(&row));
    Status status = report.Open({"", pdf, "", 0});
    ASSERT_TRUE(status.ok()) << status.text;
    report.SetFont(c.font);
    report.PrintDetail();
    report.EndLastPage();
    report.Close();
    EXPECT_NE(FontsOf(pdf).find(c.embedded), std::string::npos) << FontsOf(pdf);
    EXPECT_EQ(Occurrences(PdfPages(pdf).at(0), "Linea 01"), 1);
  }
}

}  // namespace
}  // namespace tavir::report
