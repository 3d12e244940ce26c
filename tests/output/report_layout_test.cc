// The report of the run rendered from a RunState with a few detail lines, read back from the PDF
// with word positions (pdftotext -bbox).
#include "output/report_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "outside/base/dates.h"
#include "support/db_fixture.h"
#include "support/pdf_text.h"

namespace tavir {
namespace {

using testing::PdfWord;


struct Fixture {
  testing::DbFixture db;
  std::ostringstream out, err;
  App app{db.db(), RunOptions{}, nullptr, out, err, false};
  RunState rs;
};

void SetLine(RtrRecord& r, const char* cpt, const char* desc, double f, double sa, double sn,
             double ha, double hn, double hp, double vp, double vt, double vr) {
  r.CONCEPTO = Fixed(cpt, 4);
  r.DESCRIPCION = Fixed(desc, 30);
  r.FCTBSC = f, r.SLRANT = sa, r.SLRACT = sn, r.HORANTCPT = ha, r.HORACTCPT = hn;
  r.HORPGDCPT = hp, r.VLRPGDCPT = vp, r.VLRTTLCPT = vt, r.VLRRETCPT = vr;
}

// Renders two employees (two lines and one line) into dir/r.pdf and returns its words.
std::vector<PdfWord> Render(Fixture& f) {
  f.app.GLO.EMPRESA = "Empresa Ejemplo S.A.";
  f.app.GLO.USUARIO = "clerk";
  f.app.GLO.FECHA = ToDayNumber(2024, 5, 31);
  f.app.GLO.HORA = 14 * 360000 + 30 * 6000 + 1;
  f.app.t.NOM.rec.DESCRIPCION = "Nomina Quincenal Empleados";
  f.rs.LOC.TITINF = Fixed("Novedades de Retroactividad ", 60);
  f.rs.RPT = RptRecord{ToDayNumber(2024, 5, 1), ToDayNumber(2024, 5, 15), ToDayNumber(2024, 1, 1),
                       ToDayNumber(2024, 4, 30)};
  report::Report report(MakeRetroReportLayout(f.rs, f.app));
  Status status;
  status = report.Open({"", f.db.dir() + "/r.pdf", "", 0});
  EXPECT_TRUE(status.ok()) << status.text;

  f.app.t.EMP.rec.EMPLEADO = "E0001";
  f.rs.LOC.APENMB = Fixed("Perez Gomez, Juan", 30);
  SetLine(f.rs.RTR, "SB01", "Sueldo basico retroactivo del periodo", 1.5, 1000, 1200, 80, 96.5,
          176.5, 150000, 171000, 21000);
  report.PrintDetail();
  SetLine(f.rs.RTR, "HE02", "Horas extra", 1, 12345, 15000, 4, 4, 8, 98765, 120000, -5);
  report.PrintDetail();
  f.app.t.EMP.rec.EMPLEADO = "E0002";
  f.rs.LOC.APENMB = Fixed("Rodriguez, Ana", 30);
  SetLine(f.rs.RTR, "SB01", "Sueldo basico", 1, 900, 950, 10, 20, 30, 27000, 28500, 1500);
  report.PrintDetail();
  report.EndLastPage();
  report.Close();
  EXPECT_TRUE(report.Error().ok()) << report.Error().text;
  return testing::PdfWords(f.db.dir() + "/r.pdf");
}

// The PDF's text line by line, each run of blanks made one blank.
std::string LayoutText(const std::string& pdf) {
  std::string out;
  bool blank = false;
  for (const std::string& page : testing::PdfPages(pdf)) {
    for (char c : page) {
      if (c == ' ') {
        blank = true;
        continue;
      }
      if (blank && !out.empty() && out.back() != '\n' && c != '\n') out += ' ';
      blank = false;
      out += c;
    }
  }
  return out;
}

TEST(RetroReportLayout, HeaderTextsAndColumnHeadings) {
  Fixture f;
  Render(f);
  std::string text = LayoutText(f.db.dir() + "/r.pdf");
  for (const char* expected :
       {"Empresa Ejemplo S.A.", "Pagina 1", "Novedades de Retroactividad", "Sistema - Korvanel",
        "Fecha : 31.05.2024", "Ref - TAVIR clerk", "Hora : 14.30.00",
        "Periodo de Pago : Del 01.05.2024 Al 15.05.2024", "Nomina : Nomina Quincenal Empleados",
        "Retroactividad del 01.01.2024 Al 30.04.2024", "Concepto", "Salario Hora Horas Pagado",
        "Reajuste",
        "Empleado Apellidos y Nombre Factor Anterior Actual Anterior Actual Horas "
        "Valor Total Valor",
        "E0001 Perez Gomez, Juan", "E0002 Rodriguez, Ana",
        "SB01 Sueldo basico retroactivo 1.50 1,000 1,200 80.00 96.50 176.50 150,000 171,000 "
        "21,000",
        "HE02 Horas extra 1.00 12,345 15,000 4.00 4.00 8.00 98,765 120,000 -5"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin: " << text;
  }
  // Employee totals restart per employee; the page footer has all three lines.
  EXPECT_NE(text.find("84.00 100.50 184.50 248,765 291,000 20,995"), std::string::npos) << text;
  EXPECT_NE(text.find("10.00 20.00 30.00 27,000 28,500 1,500"), std::string::npos) << text;
  EXPECT_NE(text.find("Total General"), std::string::npos);
  EXPECT_NE(text.find("94.00 120.50 214.50 275,765 319,500 22,495"), std::string::npos) << text;
}

TEST(RetroReportLayout, NumbersRightAlignedUnderTheirHeadingsWithoutOverlap) {
  Fixture f;
  std::vector<PdfWord> words = Render(f);
  ASSERT_FALSE(words.empty());

  // No two words of one line overlap.
  std::map<long, std::vector<PdfWord>> lines;
  for (const PdfWord& w : words) lines[std::lround(w.y_max)].push_back(w);
  for (auto& [y, line] : lines) {
    std::sort(line.begin(), line.end(),
              [](const PdfWord& a, const PdfWord& b) { return a.x_min < b.x_min; });
    for (std::size_t i = 1; i < line.size(); ++i) {
      EXPECT_LE(line[i - 1].x_max, line[i].x_min + 0.2)
          << line[i - 1].text << " runs into " << line[i].text << " at y " << y;
    }
  }

  // Each detail number column, left to right: its values end at one right edge, the same for
  // every line, and its heading ends there too, over the column.
  struct Column {
    const char* heading;
    std::vector<std::string> values;
  };
  const Column kColumns[] = {
      {"Factor", {"1.50", "1.00"}},
      {"Anterior", {"1,000", "12,345", "900"}},
      {"Actual", {"1,200", "15,000", "950"}},
      {"Anterior", {"80.00", "4.00", "10.00"}},
      {"Actual", {"96.50", "20.00"}},
      {"Horas", {"176.50", "8.00", "30.00"}},
      {"Valor", {"150,000", "98,765", "27,000"}},
      {"Total", {"171,000", "120,000", "28,500"}},
      {"Valor", {"21,000", "-5", "1,500"}},
  };
  double previous_right = 0;
  for (const Column& c : kColumns) {
    // The first value right of the previous column fixes the column's edge.
    auto first = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) {
      return w.text == c.values[0] && w.x_min > previous_right && w.y_min > 150;
    });
    ASSERT_NE(first, words.end()) << c.values[0];
    const double right = first->x_max;
    for (const std::string& v : c.values) {
      auto it = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) {
        return w.text == v && std::fabs(w.x_max - right) < 0.6 && w.y_min > 150;
      });
      EXPECT_NE(it, words.end()) << v << " in the column of " << c.heading;
    }
    auto heading = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) {
      return w.text == c.heading && std::fabs(w.x_max - right) < 0.6 && w.y_min < 150;
    });
    EXPECT_NE(heading, words.end()) << c.heading;
    previous_right = right;
  }
}

}  // namespace
}  // namespace tavir
