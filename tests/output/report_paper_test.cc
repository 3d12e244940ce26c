// The report laid out for the paper the office prints on: on Letter ("carta"), folio ("oficio"),
// A4 and the layout's own 14 x 11 inches, each turned or not, in several faces and sizes, the
// PDF's pages are the paper's size, every text stays on the paper, no text is drawn under 7
// points (the report's own 8-point font is not shrunk at all), every line is printed with the
// same Total General, and the metafile list names the paper.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "output/detail_line.h"
#include "output/metafile_export.h"
#include "output/report_layout.h"
#include "outside/base/dates.h"
#include "outside/base/text.h"
#include "outside/report/paper.h"
#include "support/db_fixture.h"
#include "support/pdf_text.h"
#include "support/scratch.h"

namespace tavir {
namespace {

struct Fixture {
  testing::DbFixture db;
  std::ostringstream out, err;
  App app{db.db(), RunOptions{}, nullptr, out, err, false};
  RunState rs;
};

struct Rendered {
  double text_points = 0, condensed = 1;
  int pages = 0;
  std::vector<testing::PdfWord> words;
  std::string last_page;         // its text
  double width = 0, height = 0;  // the first page's size, points
};

// 25 employees of 4 lines each, the last ones' figures as wide as the totals of a large payroll.
Rendered Render(const std::string& paper, bool turned, const report::Font& font,
                const std::string& pdf) {
  Fixture f;
  f.app.options.device.paper = paper;
  f.app.GLO.EMPRESA = "Empresa Ejemplo S.A.";
  f.app.GLO.USUARIO = "clerk";
  f.app.GLO.FECHA = ToDayNumber(2024, 5, 31);
  f.app.GLO.HORA = 14 * 360000 + 30 * 6000;
  f.app.t.NOM.rec.DESCRIPCION = "Nomina Quincenal Empleados";
  f.rs.LOC.TITINF = Fixed("Novedades de Retroactividad", 60);
  f.rs.RPT = RptRecord{ToDayNumber(2024, 5, 1), ToDayNumber(2024, 5, 15), ToDayNumber(2024, 1, 1),
                       ToDayNumber(2024, 4, 30)};
  report::Report report(MakeRetroReportLayout(f.rs, f.app));
  Status status = report.Open({"", pdf, "", 0});
  EXPECT_TRUE(status.ok()) << status.text;
  report.SetFont(font);
  if (turned) report.SetLandscape();
  f.rs.report = &report;
  for (int e = 0; e < 25; ++e) {
    f.app.t.EMP.rec.EMPLEADO = "E" + std::to_string(1000 + e);
    f.rs.LOC.APENMB = Fixed("D'Alessandro Londoño María José", 30);
    const double big = e < 20 ? 1 : std::pow(10.0, e - 20);
    for (int l = 0; l < 4; ++l) {
      RtrRecord& r = f.rs.RTR;
      r.CONCEPTO = Fixed("R10" + std::to_string(l), 4);
      r.DESCRIPCION = Fixed("Retroactivo Salario Promedio", 30);
      r.FCTBSC = 1.25, r.SLRANT = 17083.33 * big, r.SLRACT = 18995.83 * big;
      r.HORANTCPT = 1312.5, r.HORACTCPT = 1440.25, r.HORPGDCPT = 120.75;
      r.VLRPGDCPT = 24600000 * big, r.VLRTTLCPT = 27382533 * big, r.VLRRETCPT = 2782533 * big;
      PrintDetailLine(f.rs, f.app);
    }
  }
  report.EndLastPage();
  report.Close();
  EXPECT_TRUE(report.Error().ok()) << report.Error().text;
  Rendered out;
  out.text_points = report.TextPoints();
  out.condensed = report.TextCondensed();
  out.pages = report.PageCount();
  out.words = testing::PdfWords(pdf);
  const std::vector<std::string> pages = testing::PdfPages(pdf);
  if (!pages.empty()) out.last_page = pages.back();
  std::smatch m;
  const std::string info = testing::CommandOutput("pdfinfo '" + pdf + "'");
  if (std::regex_search(info, m, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)"))) {
    out.width = std::stod(m[1]);
    out.height = std::stod(m[2]);
  }
  return out;
}

// The last figure of the Total General line.
std::string TotalGeneral(const std::string& page) {
  std::smatch m;
  if (!std::regex_search(page, m, std::regex(R"(Total General[ .]*[-0-9., ]*?([-0-9,]+)\s*\n)"))) {
    return "";
  }
  return m[1];
}

TEST(ReportPaper, EveryPaperGetsItsSizeAndNoTextUnderSevenPoints) {
  struct Face {
    const char* name;
    report::Font font;
  };
  const Face kFaces[] = {
      {"own", {"Draft 12cpi", 8, 0, 400}},     // the layout's font: a monospaced face
      {"small", {"Draft 12cpi", 7, 0, 400}},   // the least size, never shrunk
      {"large", {"Draft 12cpi", 14, 0, 400}},  // shrunk to fit, not under 7 points
      {"serif", {"Liberation Serif", 10, 0, 400}}, {"wide", {"DejaVu Sans", 11, 0, 400}},
  };
  testing::ScratchDir dir;
  std::string own_total;
  for (const report::Paper& paper : report::Papers()) {
    for (bool turned : {false, true}) {
      for (const Face& face : kFaces) {
        const std::string name = std::string(paper.name) + (turned ? " turned " : " ") + face.name;
        SCOPED_TRACE(name);
        const Rendered r = Render(paper.name, turned, face.font, dir.File("r.pdf"));
        const double w = (turned ? paper.height : paper.width) * 0.072;
        const double h = (turned ? paper.width : paper.height) * 0.072;
        EXPECT_NEAR(r.width, w, 0.5);
        EXPECT_NEAR(r.height, h, 0.5);
        EXPECT_GE(r.text_points, 7 - 1e-9);
        if (r.condensed < 1) {
          EXPECT_EQ(r.text_points, 7) << "condensed only at the least size";
        }
        EXPECT_GE(r.condensed, 0.6);
        ASSERT_FALSE(r.words.empty());
        for (const testing::PdfWord& word : r.words) {
          ASSERT_GE(word.x_min, 0) << word.text;
          ASSERT_LE(word.x_max, w) << word.text << " leaves the paper";
          ASSERT_LE(word.y_max, h) << word.text << " leaves the paper";
        }
        // Every line printed, whatever the paper: the same Total General on the last page.
        const std::string total = TotalGeneral(r.last_page);
        EXPECT_FALSE(total.empty()) << r.last_page;
        if (own_total.empty()) own_total = total;
        EXPECT_EQ(total, own_total);
      }
    }
  }
}

TEST(ReportPaper, ShorterPapersHoldFewerLinesPerPage) {
  testing::ScratchDir dir;
  const report::Font own{"Draft 12cpi", 8, 0, 400};
  const int on_own = Render("", false, own, dir.File("a.pdf")).pages;
  const int on_letter = Render("carta", false, own, dir.File("b.pdf")).pages;
  const int on_folio = Render("oficio", false, own, dir.File("c.pdf")).pages;
  EXPECT_GT(on_letter, on_own);
  EXPECT_EQ(on_folio, on_letter);  // the same height as Letter, 8.5 inches
}

TEST(ReportPaper, NamesAndTheMetafileListOfEachPaper) {
  struct Case {
    const char* name;
    const char* paper;  // FindPaper's answer, "" for none
    const char* list;   // the metafile list's first line
  } const kCases[] = {
      {"", "propio", "#REPORT,AT(365,1927,13313,8323),PAPER(256,14000,11000)#DETAIL,AT(,,,198)"},
      {"14x11", "propio",
       "#REPORT,AT(365,1927,13313,8323),PAPER(256,14000,11000)#DETAIL,AT(,,,198)"},
      {"Carta", "carta", "#REPORT,AT(365,1927,10313,5823),PAPER(1,11000,8500)#DETAIL,AT(,,,198)"},
      {"oficio", "oficio",
       "#REPORT,AT(365,1927,12313,5823),PAPER(14,13000,8500)#DETAIL,AT(,,,198)"},
      {"A4", "a4", "#REPORT,AT(365,1927,11006,5591),PAPER(9,11693,8268)#DETAIL,AT(,,,198)"},
      {"legal", "", ""},
      {"carta2", "", ""},
  };
  for (const Case& c : kCases) {
    const report::Paper* p = report::FindPaper(c.name);
    EXPECT_EQ(p ? p->name : "", std::string(c.paper)) << c.name;
    if (p) {
      EXPECT_EQ(MetafileListHeader(c.name), c.list) << c.name;
    }
  }
}

}  // namespace
}  // namespace tavir

namespace tavir {
namespace {

// The print server names its media as the printer's PPD or IPP does; the office's paper is found
// from either, and a media that is none of the papers is none.
TEST(ReportPaper, PaperOfThePrintServersMedia) {
  struct Case {
    const char* media;
    const char* paper;  // "" for none
  };
  const Case kCases[] = {
      {"Letter", "carta"},
      {"letter", "carta"},
      {"Letter.Fullbleed", "carta"},
      {"na_letter_8.5x11in", "carta"},
      {"A4", "a4"},
      {"iso_a4_210x297mm", "a4"},
      {"FanFoldGermanLegal", "oficio"},
      {"na_foolscap_8.5x13in", "oficio"},
      {"Legal", ""},
      {"A5", ""},
      {"", ""},
  };
  for (const Case& c : kCases) {
    const report::Paper* p = report::PaperOfMedia(c.media);
    EXPECT_EQ(p ? std::string(p->name) : std::string(), c.paper) << c.media;
  }
  // Each paper's own media name is found back as that paper.
  for (const report::Paper& p : report::Papers()) {
    if (*p.media != '\0') {
      EXPECT_EQ(report::PaperOfMedia(p.media), &p) << p.name;
    }
  }
}

}  // namespace
}  // namespace tavir
