// The spreadsheet exports opened by a real spreadsheet program: LibreOffice Calc, headless,
// converts the XLSX workbook and the Spanish CSV (read as a spreadsheet set up for Spanish reads
// it) to flat OpenDocument, and the test reads what Calc made of them: numbers are numbers with
// their exact values, negative amounts included; hostile texts stay texts; the totals row holds
// the sums; no cell holds a formula; the header row is frozen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "outside/sheet/formula_guard.h"
#include "outside/sheet/spanish_csv.h"
#include "outside/sheet/xlsx_writer.h"
#include "support/scratch.h"
#include "support/servers.h"
#include "support/spreadsheet.h"

namespace tavir::sheet {
namespace {

using testing::CalcCell;

// Texts a hostile database could hold, each of which a spreadsheet would run as a formula.
const char* const kHostile[] = {
    "=HYPERLINK(\"http://x.test\";\"clic\")", "+1+1", "-2+3", "@SUM(1;2)", "\t=1+1", "\r=1+1",
};

Table Hostile() {
  Table t;
  t.name = "Líneas: prueba/1";  // characters a sheet name may not hold
  t.total_label = "Total General";
  t.columns = {{"Empleado", Kind::kText, false},
               {"Apellidos y nombre", Kind::kText, false},
               {"Salario hora anterior", Kind::kMoney, false},
               {"Horas pagadas", Kind::kHours, true},
               {"Reajuste", Kind::kMoney, true},
               {"Inicio", Kind::kDateTime, false}};
  double n = 0;
  for (const char* text : kHostile) {
    n += 1;
    t.rows.push_back({Cell::Text("10005" + std::to_string(static_cast<int>(n))), Cell::Text(text),
                      Cell::Number(17083.333333333332 * n), Cell::Number(40.25 * n),
                      Cell::Number(n == 2 ? -212667 : 76500.5 * n),
                      Cell::Text("2027-01-02 06:16:28")});
  }
  t.rows.push_back({Cell::Text("100099"), Cell::Text("Acosta Romero Inés"), Cell::Blank(),
                    Cell::Number(0), Cell::Number(-0.25), Cell::Blank()});
  return t;
}

double Number(const CalcCell& c) { return std::strtod(c.value.c_str(), nullptr); }

// Calc writes a figure with 15 significant digits: equal to that.
void ExpectFigure(const CalcCell& c, double expected) {
  EXPECT_EQ(c.type, "float");
  EXPECT_NEAR(Number(c), expected, std::abs(expected) * 1e-14) << c.value;
}

// What both files must show once Calc has read them. The CSV has no totals row, and a carriage
// return inside one of its quoted fields is a line break in the cell.
void ExpectHostileTable(const testing::CalcSheet& s, bool csv) {
  const Table t = Hostile();
  EXPECT_EQ(s.At(0, 0).text, "Empleado");
  EXPECT_EQ(s.At(0, 1).text, "Apellidos y nombre");
  EXPECT_EQ(s.At(0, 4).text, "Reajuste");
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const std::vector<Cell>& row = t.rows[r];
    SCOPED_TRACE("row " + std::to_string(r + 1));
    EXPECT_EQ(s.At(r + 1, 1).type, "string");
    std::string name = GuardedText(row[1].text);
    if (csv) std::replace(name.begin(), name.end(), '\r', '\n');
    EXPECT_EQ(s.At(r + 1, 1).text, name);
    for (std::size_t c : {2, 3, 4}) {
      if (row[c].empty) {
        EXPECT_EQ(s.At(r + 1, c).type, "");
        continue;
      }
      SCOPED_TRACE("column " + std::to_string(c + 1));
      ExpectFigure(s.At(r + 1, c), row[c].number);
    }
    if (!row[5].empty) {
      EXPECT_EQ(s.At(r + 1, 5).type, "date");
      EXPECT_EQ(s.At(r + 1, 5).value, "2027-01-02T06:16:28");
    }
  }
  const std::size_t total_row = t.rows.size() + 1;
  if (csv) {
    EXPECT_EQ(s.rows.size(), total_row);
    return;
  }
  EXPECT_EQ(s.At(total_row, 0).text, "Total General");
  EXPECT_EQ(s.At(total_row, 2).type, "");
  ExpectFigure(s.At(total_row, 3), ColumnTotal(t, 3));
  ExpectFigure(s.At(total_row, 4), ColumnTotal(t, 4));
  EXPECT_EQ(s.At(total_row, 3).formula, "");
}

TEST(CalcReadsExports, XlsxHoldsNumbersTextsTotalsAndNoFormula) {
  TAVIR_NEED_SERVER(testing::CalcAvailable(), "LibreOffice Calc (soffice)");
  testing::ScratchDir dir;
  const std::string xlsx = dir.File("corrida con blancos.xlsx");
  ASSERT_TRUE(WriteXlsx(xlsx, "Prueba", {Hostile()}).ok());
  const std::string fods = testing::CalcConvert(xlsx, "fods", dir.path());
  if (std::getenv("KEEP")) std::system(("cp '" + fods + "' /tmp/sheet-x/").c_str());
  ASSERT_FALSE(fods.empty());
  const testing::CalcBook book = testing::ReadFods(fods);
  EXPECT_EQ(book.formulas, 0);
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(book.sheets[0].name, "Líneas- prueba-1");
  ExpectHostileTable(book.sheets[0], false);
  // The header row is frozen and filtered, and the columns are as wide as their widest value
  // (Calc converting headless keeps no view settings, so the workbook's own sheet is read).
  const std::string sheet = testing::XlsxPart(xlsx, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                       "state=\"frozen\"/>"),
            std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("<autoFilter ref=\"A1:F8\"/>"), std::string::npos) << sheet;
  const Table t = Hostile();
  // Each width is its widest text and 3 characters of air: the totals label and the guarded link
  // (their letters a tenth wider than digits, and an indent), a header's word ("anterior",
  // "pagadas"), the total "1,240,842" and a date with its time.
  const double kWidths[] = {16, 40, 9, 8, 9, 16};
  for (std::size_t c = 0; c < 6; ++c) EXPECT_EQ(ColumnWidth(t, c), kWidths[c] + 3) << c;
}

TEST(CalcReadsExports, SpanishCsvHoldsNumbersAndNoFormula) {
  TAVIR_NEED_SERVER(testing::CalcAvailable(), "LibreOffice Calc (soffice)");
  testing::ScratchDir dir;
  const std::string csv = dir.File("corrida.csv");
  ASSERT_TRUE(WriteSpanishCsv(csv, Hostile()).ok());
  // ";" between fields, '"' around texts, UTF-8, from the first row, Spanish (Spain).
  const std::string fods = testing::CalcConvert(csv, "fods", dir.path(), "CSV:59,34,76,1,,3082");
  ASSERT_FALSE(fods.empty());
  const testing::CalcBook book = testing::ReadFods(fods);
  EXPECT_EQ(book.formulas, 0);
  ASSERT_EQ(book.sheets.size(), 1u);
  ExpectHostileTable(book.sheets[0], true);
}

}  // namespace
}  // namespace tavir::sheet

namespace tavir::sheet {
namespace {

// The page's download: the same workbook as bytes, leaving no file behind.
TEST(XlsxBytes, GivesTheWorkbookOfTheTables) {
  const StatusOr<std::string> workbook = XlsxBytes("Prueba", {Hostile()});
  ASSERT_TRUE(workbook.ok()) << workbook.status().text;
  const std::string& bytes = *workbook;
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(0, 2), "PK");
  testing::ScratchDir dir;
  const std::string copy = dir.File("descarga.xlsx");
  testing::WriteWholeFile(copy, bytes);
  EXPECT_NE(testing::XlsxPart(copy, "xl/worksheets/sheet1.xml").find("Total General"),
            std::string::npos);
}

}  // namespace
}  // namespace tavir::sheet
