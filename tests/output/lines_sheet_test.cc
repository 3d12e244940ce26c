// A run's lines as spreadsheets, opened by LibreOffice Calc: the demo payroll's run gives the
// workbook and the Spanish CSV of its lines; Calc reads every amount as a number, the workbook's
// "Total General" row and the CSV's adjustment column add up to the report's Total General, and
// no cell holds a formula. The page's lines download is guarded the same way: a hostile name
// stays a text, and lines without such texts download as the run's own file, byte for byte.
#include "output/lines_sheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "demo/demo_data.h"
#include "outside/sheet/spanish_csv.h"
#include "outside/sheet/xlsx_writer.h"
#include "support/e2e.h"
#include "support/pdf_text.h"
#include "support/spreadsheet.h"

namespace tavir::testing {
namespace {

// The report's Total General: the last figure of the "Total General" line of its last page,
// read from the PDF, as a number.
double ReportTotalGeneral(const std::string& pdf) {
  const std::vector<std::string> pages = PdfPages(pdf);
  if (pages.empty()) return -1;
  std::smatch m;
  const std::regex line("Total General[ .]*([-0-9.,]+ +)*([-0-9,]+)");
  if (!std::regex_search(pages.back(), m, line)) return -1;
  std::string figure = m[2];
  std::erase(figure, ',');
  return std::strtod(figure.c_str(), nullptr);
}

struct DemoLines {
  std::vector<PrintedLine> lines;
  std::string csv;  // the run's own --lines-csv file
  double total_general = -1;
};

DemoLines RunDemo(E2eDb& db) {
  DemoLines out;
  DemoPeriod period;
  DemoSize size;
  size.employees = 40;
  if (Status e = BuildDemoDatabase(db.db(), size, &period); !e.ok()) {
    ADD_FAILURE() << e.text;
    return out;
  }
  RunResult r = RunPeriod(db, {}, {period.tipo, period.clase, period.ano, period.mes, period.prd});
  EXPECT_EQ(r.status, 0) << r.err;
  out.csv = ReadWholeFile(r.lines_csv);
  const std::size_t header_end = out.csv.find("\r\n");
  EXPECT_TRUE(ParseLinesCsvRows(std::string_view(out.csv).substr(header_end + 2), out.lines));
  out.total_general = ReportTotalGeneral(r.preview_dir + "/Novedades de Retroactividad.pdf");
  return out;
}

double Figure(const CalcCell& c) { return std::strtod(c.value.c_str(), nullptr); }

TEST(LinesSheet, CalcReadsTheRunsWorkbookAndCsvWithTheReportsTotal) {
  TAVIR_NEED_SERVER(CalcAvailable(), "LibreOffice Calc (soffice)");
  E2eDb db("sqlite");
  const DemoLines demo = RunDemo(db);
  ASSERT_GT(demo.lines.size(), 100u);
  ASSERT_GT(demo.total_general, 0);
  const sheet::Table table = LinesTable(demo.lines, "Corrida 1");
  const std::string xlsx = db.dir() + "/corrida 1.xlsx";
  const std::string csv = db.dir() + "/corrida 1 es.csv";
  ASSERT_TRUE(sheet::WriteXlsx(xlsx, "Novedades de Retroactividad", {table}).ok());
  ASSERT_TRUE(sheet::WriteSpanishCsv(csv, table).ok());

  const CalcBook book = ReadFods(CalcConvert(xlsx, "fods", db.dir()));
  const CalcBook spanish = ReadFods(CalcConvert(csv, "fods", db.dir(), "CSV:59,34,76,1,,3082"));
  EXPECT_EQ(book.formulas, 0);
  EXPECT_EQ(spanish.formulas, 0);
  ASSERT_EQ(book.sheets.size(), 1u);
  ASSERT_EQ(spanish.sheets.size(), 1u);
  const CalcSheet& s = book.sheets[0];
  const CalcSheet& es = spanish.sheets[0];
  EXPECT_EQ(s.name, "Corrida 1");
  const char* const kHeaders[] = {"Empleado",
                                  "Apellidos y nombre",
                                  "Concepto",
                                  "Descripción",
                                  "Factor",
                                  "Salario hora anterior",
                                  "Salario hora actual",
                                  "Horas anteriores",
                                  "Horas actuales",
                                  "Horas pagadas",
                                  "Valor pagado",
                                  "Valor total",
                                  "Reajuste"};
  for (std::size_t c = 0; c < 13; ++c) {
    EXPECT_EQ(s.At(0, c).text, kHeaders[c]);
    EXPECT_EQ(es.At(0, c).text, kHeaders[c]);
  }
  // Every amount of every line is a number in both, the adjustment its exact value.
  ASSERT_EQ(s.rows.size(), demo.lines.size() + 2);  // the header and the totals rows
  ASSERT_EQ(es.rows.size(), demo.lines.size() + 1);
  double csv_sum = 0;
  for (std::size_t r = 1; r <= demo.lines.size(); ++r) {
    for (std::size_t c = 4; c < 13; ++c) {
      ASSERT_EQ(s.At(r, c).type, "float") << r << "," << c;
      ASSERT_EQ(es.At(r, c).type, "float") << r << "," << c << " " << es.At(r, c).text;
    }
    EXPECT_EQ(Figure(s.At(r, 12)), demo.lines[r - 1].VLRRETCPT);
    EXPECT_EQ(Figure(es.At(r, 12)), demo.lines[r - 1].VLRRETCPT);
    EXPECT_EQ(s.At(r, 1).text, demo.lines[r - 1].APENMB);
    csv_sum += Figure(es.At(r, 12));
  }
  const std::size_t total_row = demo.lines.size() + 1;
  EXPECT_EQ(s.At(total_row, 0).text, "Total General");
  EXPECT_EQ(Figure(s.At(total_row, 12)), demo.total_general);
  EXPECT_EQ(csv_sum, demo.total_general);
  // The other totals of the report's footer are there too (hours and amounts).
  for (std::size_t c : {7, 8, 9, 10, 11}) EXPECT_EQ(s.At(total_row, c).type, "float") << c;
  EXPECT_EQ(s.At(total_row, 4).type, "");
}

TEST(LinesSheet, TotalsPerConceptAndPerEmployee) {
  auto line = [](const char* emp, const char* cpt, double hours, double ret) {
    PrintedLine l;
    l.EMPLEADO = emp;
    l.APENMB = std::string("Nombre ") + emp;
    l.CONCEPTO = cpt;
    l.DESCRIPCION = std::string("Concepto ") + cpt;
    l.HORPGDCPT = hours;
    l.VLRRETCPT = ret;
    return l;
  };
  const std::vector<PrintedLine> lines = {line("E2", "R102", 1.5, 100), line("E2", "R101", 2, 50),
                                          line("E1", "R101", 0.25, -30)};
  const sheet::Table c = ConceptTotalsTable(lines);
  ASSERT_EQ(c.rows.size(), 2u);
  EXPECT_EQ(c.rows[0][0].text, "R101");  // code order
  EXPECT_EQ(c.rows[0][2].number, 2);     // lines
  EXPECT_EQ(c.rows[0][5].number, 2.25);  // hours paid
  EXPECT_EQ(c.rows[0][8].number, 20);    // adjustment
  EXPECT_EQ(c.columns[8].header, "Reajuste");
  const sheet::Table e = EmployeeTotalsTable(lines);
  ASSERT_EQ(e.rows.size(), 2u);
  EXPECT_EQ(e.rows[0][0].text, "E2");  // print order
  EXPECT_EQ(e.rows[0][1].text, "Nombre E2");
  EXPECT_EQ(e.rows[0][8].number, 150);
  EXPECT_EQ(e.rows[1][8].number, -30);
  EXPECT_EQ(sheet::ColumnTotal(e, 8), 120);
  EXPECT_EQ(e.total_label, "Total General");
}

TEST(LinesSheet, ThePagesLinesDownloadKeepsHostileNamesAsTexts) {
  E2eDb db("sqlite");
  const DemoLines demo = RunDemo(db);
  ASSERT_FALSE(demo.lines.empty());
  // Names without a formula's first character: the download is the run's own file.
  EXPECT_EQ(GuardedLinesCsv(demo.lines), demo.csv);

  std::vector<PrintedLine> hostile(demo.lines.begin(), demo.lines.begin() + 6);
  const char* const kNames[] = {
      "=HYPERLINK(\"http://x.test\",\"clic\")", "+1+1", "-2+3", "@SUM(1,2)", "\t=1+1", "\r=1+1"};
  for (std::size_t i = 0; i < 6; ++i) hostile[i].APENMB = kNames[i];
  hostile[0].VLRRETCPT = -212667;  // a negative amount stays a number
  hostile[1].DESCRIPCION = "=1+1";
  const std::string path = db.dir() + "/lineas descargadas.csv";
  WriteWholeFile(path, GuardedLinesCsv(hostile));
  // The run's own export of the same lines keeps the texts as they are.
  std::string own = kLinesCsvHeader;
  for (const PrintedLine& l : hostile) AppendPrintedLineRow(own, l);
  EXPECT_NE(own, ReadWholeFile(path));

  TAVIR_NEED_SERVER(CalcAvailable(), "LibreOffice Calc (soffice)");
  // "," between fields, '"' around texts, UTF-8, English (United States): as a spreadsheet
  // opens the lines export.
  const CalcBook book = ReadFods(CalcConvert(path, "fods", db.dir(), "CSV:44,34,76,1,,1033"));
  EXPECT_EQ(book.formulas, 0);
  ASSERT_EQ(book.sheets.size(), 1u);
  const CalcSheet& s = book.sheets[0];
  for (std::size_t i = 0; i < 6; ++i) {
    std::string shown = std::string("'") + kNames[i];
    if (shown[1] == '\r') shown[1] = '\n';
    EXPECT_EQ(s.At(i + 1, 1).type, "string");
    EXPECT_EQ(s.At(i + 1, 1).text, shown);
  }
  EXPECT_EQ(s.At(2, 3).text, "'=1+1");
  EXPECT_EQ(s.At(1, 12).type, "float");
  EXPECT_EQ(Figure(s.At(1, 12)), -212667);
}

}  // namespace
}  // namespace tavir::testing
