// The report of the run rendered from a RunState with a few detail lines, read back from the PDF
// with word positions (pdftotext -bbox); and a report whose figures take every width up to the
// totals of a million employees, read back from the PDF and, through wmf2svg (libwmf), from the
// metafiles, in several faces.
#include "output/report_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "output/detail_line.h"
#include "output/lines_csv.h"
#include "outside/base/dates.h"
#include "outside/base/decimal.h"
#include "outside/base/files.h"
#include "outside/report/fonts.h"
#include "support/db_fixture.h"
#include "support/e2e.h"
#include "support/pdf_text.h"
#include "support/png_image.h"
#include "support/scratch.h"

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

// One line of a page as read back: its words left to right, each with its left and right edge.
struct Word {
  std::string text;
  double left = 0, right = 0;
  double top = 0, bottom = 0;  // PDF words only
};
using Line = std::vector<Word>;

// The PDF's lines below the page header, page by page (words within half a point of one baseline
// make a line).
std::vector<Line> PdfLines(const std::string& pdf, int only_page = 0) {
  std::vector<PdfWord> words = testing::PdfWords(pdf);
  if (only_page > 0) {
    std::erase_if(words, [&](const PdfWord& w) { return w.page != only_page; });
  }
  std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
    if (a.page != b.page) return a.page < b.page;
    if (std::fabs(a.y_max - b.y_max) > 0.5) return a.y_max < b.y_max;
    return a.x_min < b.x_min;
  });
  std::vector<Line> lines;
  int page = 0;
  double y = -1;
  for (const PdfWord& w : words) {
    if (w.page != page || std::fabs(w.y_max - y) > 0.5) lines.emplace_back();
    page = w.page, y = w.y_max;
    lines.back().push_back({w.text, w.x_min, w.x_max, w.y_min, w.y_max});
  }
  return lines;
}

// The metafile's lines as wmf2svg draws them. Every text carries its letters' advances, so
// libwmf draws one element per letter at the place the report gave it, whatever face it draws:
// a word ends at a blank or where the next letter stands further than the letter's advance in
// the report's font and half a blank away. The drawing's scale is that of the word
// "Retroactivo".
std::vector<Line> SvgLines(const std::string& wmf, const std::string& svg_path,
                           const report::PageFont& font) {
  int status = -1;
  testing::CommandOutput("wmf2svg -o '" + svg_path + "' '" + wmf + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << wmf;
  const std::string svg = testing::ReadWholeFile(svg_path);
  struct Letter {
    double x, y;
    char c;
  };
  std::vector<Letter> letters;
  std::regex element(
      R"re(matrix\([^ ]+ [^ ]+ [^ ]+ [^ ]+ ([-0-9.]+) ([-0-9.]+)\)"\s*>([^<]*)</text>)re");
  for (std::sregex_iterator it(svg.begin(), svg.end(), element), end; it != end; ++it) {
    const std::string text = (*it)[3].str();
    if (text.size() != 1) continue;  // a letter outside ASCII: not part of any figure
    letters.push_back({std::stod((*it)[1].str()), std::stod((*it)[2].str()), text[0]});
  }
  std::stable_sort(letters.begin(), letters.end(), [](const Letter& a, const Letter& b) {
    if (std::fabs(a.y - b.y) > 0.01) return a.y < b.y;
    return a.x < b.x;
  });
  auto advance = [&](char c) { return report::TextWidth(font, std::string(1, c)); };
  double scale = 0;
  for (std::size_t i = 0; i + 11 <= letters.size() && scale == 0; ++i) {
    std::string s;
    for (std::size_t k = i; k < i + 11; ++k) s += letters[k].c;
    if (s == "Retroactivo") {
      scale = (letters[i + 10].x - letters[i].x) / report::TextWidth(font, "Retroactiv");
    }
  }
  EXPECT_GT(scale, 0) << svg_path;
  const double half_blank = 0.5 * report::TextWidth(font, " ");
  std::vector<Line> lines;
  double y = -1;
  const Letter* last = nullptr;
  double ratio = 1;  // how much the word in hand is condensed
  for (const Letter& l : letters) {
    if (lines.empty() || std::fabs(l.y - y) > 0.01) {
      lines.emplace_back();
      last = nullptr;
    }
    y = l.y;
    if (l.c == ' ') {
      last = nullptr;
      continue;
    }
    if (last != nullptr) {
      const double step = l.x - last->x, own = scale * advance(last->c);
      if (step > ratio * own + scale * half_blank) {
        last = nullptr;
      } else if (own > 0) {
        ratio = std::min(1.0, step / own);
      }
    }
    if (last == nullptr) {
      lines.back().push_back({"", l.x, l.x});
      ratio = 1;
    }
    Word& w = lines.back().back();
    w.text += l.c;
    w.right = l.x + ratio * scale * advance(l.c);
    last = &l;
  }
  return lines;
}

// A figure as the report must show it: rounded half away from zero, grouped by thousands.
std::string Shown(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, RoundHalfAwayFromZero(value, decimals));
  std::string s = buf, sign;
  if (s[0] == '-') sign = "-", s.erase(0, 1);
  const std::size_t dot = std::min(s.find('.'), s.size());
  for (std::size_t i = dot; i > 3; i -= 3) s.insert(i - 3, ",");
  return sign + s;
}

// The figures of the detail lines, the employee totals and the last page's report totals, as
// the lines export gives them.
struct Expected {
  std::vector<std::vector<std::string>> details, employee_totals;
  std::vector<std::string> report_totals;
};

Expected FromLinesExport(const std::string& csv) {
  const char* kDetail[] = {"FCTBSC",    "SLRANT",    "SLRACT",    "HORANTCPT", "HORACTCPT",
                           "HORPGDCPT", "VLRPGDCPT", "VLRTTLCPT", "VLRRETCPT"};
  const int kDecimals[] = {2, 0, 0, 2, 2, 2, 0, 0, 0};
  Expected e;
  std::vector<double> employee(6, 0.0), report(6, 0.0);
  std::string current;
  auto close_employee = [&] {
    std::vector<std::string> shown;
    for (int c = 0; c < 6; ++c) shown.push_back(Shown(employee[c], kDecimals[c + 3]));
    e.employee_totals.push_back(shown);
    employee.assign(6, 0.0);
  };
  for (const auto& row : testing::ReadLinesCsv(csv).Records()) {
    if (!current.empty() && row.at("EMPLEADO") != current) close_employee();
    current = row.at("EMPLEADO");
    std::vector<std::string> shown;
    for (int c = 0; c < 9; ++c) {
      const double v = ParseReal(row.at(kDetail[c]));
      shown.push_back(Shown(v, kDecimals[c]));
      if (c >= 3) employee[c - 3] += v, report[c - 3] += v;
    }
    e.details.push_back(shown);
  }
  close_employee();
  for (int c = 0; c < 6; ++c) e.report_totals.push_back(Shown(report[c], kDecimals[c + 3]));
  return e;
}

// The last n words of a line.
std::vector<std::string> LastWords(const Line& line, std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = line.size() > n ? line.size() - n : 0; i < line.size(); ++i) {
    out.push_back(line[i].text);
  }
  return out;
}

// Checks the figures of every line against the lines export, that no "#" shows, and that the
// ink of two neighbouring words on a line is at least `blank` apart.
void CheckLines(const std::vector<Line>& lines, const Expected& e, double blank,
                const std::string& where) {
  std::size_t detail = 0, employee = 0;
  std::vector<std::string> last_report_totals;
  for (const Line& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      EXPECT_EQ(line[i].text.find('#'), std::string::npos) << where << ": " << line[i].text;
      if (i == 0) continue;
      EXPECT_GE(line[i].left - line[i - 1].right, blank)
          << where << ": " << line[i - 1].text << " touches " << line[i].text;
    }
    if (line.empty()) continue;
    const std::string& first = line[0].text;
    const bool code = first.size() == 4 && (first[0] == 'R' || first == "MWMW");
    if (code && line.size() > 9) {
      ASSERT_LT(detail, e.details.size()) << where;
      EXPECT_EQ(LastWords(line, 9), e.details[detail]) << where << " detail line " << detail;
      ++detail;
    } else if (first == "Total" && line.size() > 1 && line[1].text == "Empleado") {
      ASSERT_LT(employee, e.employee_totals.size()) << where;
      EXPECT_EQ(LastWords(line, 6), e.employee_totals[employee])
          << where << " employee " << employee;
      ++employee;
    } else if (first == "Total" && line.size() > 1 && line[1].text == "General") {
      last_report_totals = LastWords(line, 6);
    }
  }
  EXPECT_EQ(detail, e.details.size()) << where;
  EXPECT_EQ(employee, e.employee_totals.size()) << where;
  EXPECT_EQ(last_report_totals, e.report_totals) << where;
}

// A payroll of 13 employees whose amounts take 1 to 13 digits, hours and salaries up to 10 and
// factors up to 4, positive and negative; the report totals take 13 digits.
void PrintWideFigures(Fixture& f) {
  for (int e = 1; e <= 13; ++e) {
    f.app.t.EMP.rec.EMPLEADO = Fixed(std::to_string(100000 + e), 21);
    f.rs.LOC.APENMB = Fixed("Empleado Numero " + std::to_string(e), 30);
    const double amount = std::pow(10.0, e - 1), hours = std::pow(10.0, std::min(e, 10) - 1);
    const double factor = std::pow(10.0, std::min(e, 4) - 1);
    for (int line = 0; line < 3; ++line) {
      const std::string code = line == 2 ? "MWMW" : "R1" + std::to_string(10 + line);
      SetLine(f.rs.RTR, code.c_str(), "Retroactivo Wagner Mendez Largo", -1.25 * factor,
              1.75 * hours, 9.5 * hours, 2.25 * hours, -2.75 * hours, 1.5 * hours,
              2.4691358 * amount, 2.5 * amount + line, line == 1 ? -2.5 * amount : amount);
      PrintDetailLine(f.rs, f.app);
    }
  }
}

TEST(RetroReportLayout, EveryFigureInFullAndApartInEveryFace) {
  struct Case {
    const char* name;
    report::Font font;
    bool landscape;
  };
  const Case kCases[] = {
      {"default", {"Draft 12cpi", 8, 0, 400}, false},  // the monospaced face the layout falls to
      {"serif", {"Liberation Serif", 10, 0, 400}, false},  // proportional
      {"wide", {"DejaVu Sans", 11, 0, 400}, false},        // wide: the page is drawn scaled
      {"landscape", {"Draft 12cpi", 8, 0, 400}, true},
  };
  for (const Case& c : kCases) {
    Fixture f;
    testing::ScratchDir dir;
    const std::string pdf = dir.File("r.pdf"), csv = dir.File("lines.csv");
    f.app.GLO.EMPRESA = "Empresa Ejemplo S.A.";
    f.app.GLO.USUARIO = "clerk";
    f.app.GLO.FECHA = ToDayNumber(2024, 5, 31);
    f.app.GLO.HORA = 14 * 360000 + 30 * 6000;
    f.app.t.NOM.rec.DESCRIPCION = "Nomina Quincenal Empleados";
    f.rs.LOC.TITINF = Fixed("Novedades de Retroactividad", 60);
    f.rs.RPT = RptRecord{ToDayNumber(2024, 5, 1), ToDayNumber(2024, 5, 15), ToDayNumber(2024, 1, 1),
                         ToDayNumber(2024, 4, 30)};
    report::Report report(MakeRetroReportLayout(f.rs, f.app));
    Status status = report.Open({dir.File("wmf"), pdf, dir.File("png"), 1});
    ASSERT_TRUE(status.ok()) << status.text;
    report.SetFont(c.font);
    if (c.landscape) report.SetLandscape();
    LinesCsv lines;
    const Status opened = lines.Open(csv);
    ASSERT_TRUE(opened.ok()) << opened.text;
    f.rs.report = &report;
    f.rs.lines = &lines;
    PrintWideFigures(f);
    report.EndLastPage();
    report.Close();
    ASSERT_TRUE(lines.Close().ok());
    ASSERT_TRUE(report.Error().ok()) << report.Error().text;
    const Expected expected = FromLinesExport(csv);
    std::string digits = expected.report_totals[4];
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    ASSERT_EQ(digits.size(), 13u) << "the payroll's totals take 13 digits";

    // A blank of the face, as the description's words show it (PDF points).
    std::vector<Line> pdf_lines = PdfLines(pdf);
    double blank = 0;
    for (const Line& line : pdf_lines) {
      for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i - 1].text == "Retroactivo" && line[i].text == "Wagner") {
          blank = line[i].left - line[i - 1].right;
        }
      }
    }
    ASSERT_GT(blank, 0.5) << c.name;
    CheckLines(pdf_lines, expected, 0.9 * blank, std::string(c.name) + " PDF");

    // The preview draws the same texts in the same places: between two words of a line of its
    // first page stand blank pixels.
    ASSERT_EQ(report.PreviewImages().size(), 1u);
    testing::Image preview;
    ASSERT_TRUE(testing::ReadPng(report.PreviewImages()[0], preview));
    const double px = 100.0 / 72;  // the preview's 100 dots per inch, from PDF points
    for (const Line& line : PdfLines(pdf, 1)) {
      for (std::size_t i = 1; i < line.size(); ++i) {
        const Word &a = line[i - 1], &b = line[i];
        const int y0 = static_cast<int>(std::floor(std::min(a.top, b.top) * px));
        const int y1 = static_cast<int>(std::ceil(std::max(a.bottom, b.bottom) * px));
        // Two blank columns in a row: a blank of the smallest face is some four pixels wide.
        bool apart = false;
        for (int x = static_cast<int>(std::floor(a.right * px));
             x < static_cast<int>(std::ceil(b.left * px)) && !apart; ++x) {
          apart = preview.BlankColumn(x, y0, y1) && preview.BlankColumn(x + 1, y0, y1);
        }
        EXPECT_TRUE(apart) << c.name << " preview: " << a.text << " touches " << b.text;
      }
    }

    // The metafiles: the same figures, the same room between them.
    ASSERT_FALSE(report.PageImages().empty());
    const report::PageFont font = report::ResolveFont(c.font.face, c.font.size, 0, 400);
    std::vector<Line> svg_lines;
    for (std::size_t p = 0; p < report.PageImages().size(); ++p) {
      std::vector<Line> page =
          SvgLines(report.PageImages()[p], dir.File("p" + std::to_string(p) + ".svg"), font);
      svg_lines.insert(svg_lines.end(), page.begin(), page.end());
    }
    double svg_blank = 0;
    for (const Line& line : svg_lines) {
      for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i - 1].text == "Retroactivo" && line[i].text == "Wagner") {
          svg_blank = line[i].left - line[i - 1].right;
        }
      }
    }
    ASSERT_GT(svg_blank, 0.1) << c.name;
    CheckLines(svg_lines, expected, 0.9 * svg_blank, std::string(c.name) + " metafile");
  }
}

}  // namespace
}  // namespace tavir
