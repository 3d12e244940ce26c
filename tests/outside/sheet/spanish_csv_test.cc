// The CSV for a spreadsheet set up for Spanish, byte for byte: byte-order mark, ";" between
// fields, decimal comma, CRLF, quoting, guarded texts, negative amounts as numbers, dates as
// day/month/year, blank cells and no totals row.
#include "outside/sheet/spanish_csv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/scratch.h"

namespace tavir::sheet {
namespace {

Table Sample() {
  Table t;
  t.name = "Prueba";
  t.total_label = "Total";
  t.columns = {{"Empleado", Kind::kText, false},
               {"Apellidos y nombre", Kind::kText, false},
               {"Horas", Kind::kHours, true},
               {"Reajuste", Kind::kMoney, true},
               {"Inicio", Kind::kDateTime, false}};
  t.rows = {
      {Cell::Text("100057"), Cell::Text("Acosta Romero Inés"), Cell::Number(120.5),
       Cell::Number(76500), Cell::Text("2027-01-02 06:16:28")},
      {Cell::Text("100058"), Cell::Text("=HYPERLINK(\"http://x.test\")"),
       Cell::Number(18995.833333333332), Cell::Number(-212667), Cell::Text("2024-07-01")},
      {Cell::Text("-5"), Cell::Text("Pérez; \"Pepe\""), Cell::Blank(), Cell::Number(-0.25),
       Cell::Blank()},
  };
  return t;
}

TEST(SpanishCsv, WritesTheTableForASpanishSpreadsheet) {
  EXPECT_EQ(
      SpanishCsv(Sample()),
      "\xEF\xBB\xBF"
      "Empleado;Apellidos y nombre;Horas;Reajuste;Inicio\r\n"
      "100057;Acosta Romero Inés;120,5;76500;02/01/2027 06:16:28\r\n"
      "100058;\"'=HYPERLINK(\"\"http://x.test\"\")\";18995,833333333332;-212667;01/07/2024\r\n"
      "'-5;\"Pérez; \"\"Pepe\"\"\";;-0,25;\r\n");
}

TEST(SpanishCsv, ReplacesTheFileWholeReadableByItsOwnerOnly) {
  testing::ScratchDir dir;
  const std::string path = dir.File("tabla.csv");
  testing::WriteWholeFile(path, "antes");
  ASSERT_TRUE(WriteSpanishCsv(path, Sample()).ok());
  EXPECT_EQ(testing::ReadWholeFile(path), SpanishCsv(Sample()));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A folder that does not exist: a failure naming the file, and nothing written.
  const Status missing = WriteSpanishCsv(dir.File("no/tabla.csv"), Sample());
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.text.find("no/tabla.csv"), std::string::npos) << missing.text;
}

}  // namespace
}  // namespace tavir::sheet
