// The audit trail on both backends: rows only ever added (the database itself refuses to change
// or delete them, whoever asks), read back filtered by person, action, dates and run, and
// exported as CSV.
#include "access/audit_trail.h"

#include <gtest/gtest.h>

#include "outside/db/schema.h"
#include "outside/sheet/xlsx_writer.h"
#include "support/e2e.h"
#include "support/spreadsheet.h"

namespace tavir::testing {
namespace {

class AuditTrail : public E2eTest {
 protected:
  void Add(const std::string& person, const char* action, std::int64_t run,
           const std::string& detail) {
    ASSERT_TRUE(
        RecordAudit(db().db(), Actor{person, person + "@pc"}, {action, run, "", detail}).ok());
  }
};

TEST_P(AuditTrail, RowsCannotBeChangedOrDeleted) {
  Add("ana", kAuditRun, 1, "completada");
  for (const char* sql : {"UPDATE TAVIR_AUDIT SET PERSON = 'otra'", "DELETE FROM TAVIR_AUDIT",
                          "UPDATE TAVIR_AUDIT SET DETAIL = '' WHERE ID = 1"}) {
    const Status e = db().db().Execute(sql);
    EXPECT_FALSE(e.ok()) << sql;
    EXPECT_NE(e.text.find("solo admite filas nuevas"), std::string::npos) << e.text;
  }
  if (GetParam() == "postgresql") {
    EXPECT_FALSE(db().db().Execute("TRUNCATE TAVIR_AUDIT").ok());
  }
  EXPECT_EQ(db().Rows("SELECT PERSON, DETAIL FROM TAVIR_AUDIT"), (RowList{{"ana", "completada"}}));
  // Creating the tables again (an upgrade) keeps the guard and the rows.
  ASSERT_TRUE(CreateTables(db().db()).ok());
  EXPECT_FALSE(db().db().Execute("DELETE FROM TAVIR_AUDIT").ok());
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM TAVIR_AUDIT"), "1");
}

TEST_P(AuditTrail, FiltersByPersonActionRunAndDay) {
  Add("ana", kAuditRun, 1, "completada");
  Add("luis", kAuditApproval, 1, "");
  Add("ana", kAuditReprint, 1, "pantalla");
  Add("luis", kAuditRun, 2, "pendiente");
  const std::string today = NowText().substr(0, 10);
  struct Case {
    AuditFilter filter;
    std::vector<std::int64_t> ids;
  };
  const Case kCases[] = {
      {{}, {1, 2, 3, 4}},
      {{"ana", "", "", "", 0, 0}, {1, 3}},
      {{"", kAuditRun, "", "", 0, 0}, {1, 4}},
      {{"luis", kAuditRun, "", "", 0, 0}, {4}},
      {{"", "", "", "", 1, 0}, {1, 2, 3}},
      {{"", "", today, today, 0, 0}, {1, 2, 3, 4}},
      {{"", "", "2000-01-01", "2000-12-31", 0, 0}, {}},
      {{"", "", "2999-01-01", "", 0, 0}, {}},
      {{"", "", "", "", 0, 2}, {3, 4}},  // the newest two, oldest first
  };
  for (const Case& c : kCases) {
    std::vector<AuditEntry> entries;
    ASSERT_TRUE(ReadAudit(db().db(), c.filter, entries).ok());
    std::vector<std::int64_t> ids;
    for (const AuditEntry& e : entries) ids.push_back(e.id);
    EXPECT_EQ(ids, c.ids) << c.filter.person << "|" << c.filter.action << "|" << c.filter.from;
  }
}

TEST_P(AuditTrail, ExportsAsCsv) {
  Add("ana", kAuditRejection, 7, "faltan \"horas\", revisar");
  std::vector<AuditEntry> entries;
  ASSERT_TRUE(ReadAudit(db().db(), {}, entries).ok());
  const std::string csv = AuditCsv(entries);
  const std::string at = entries.at(0).rec.AT;
  EXPECT_EQ(csv,
            "N,FECHA,PERSONA,ACCION,ORIGEN,CORRIDA,SOBRE,DETALLE\r\n"
            "1," +
                at + ",ana,rechazo,ana@pc,7,,\"faltan \"\"horas\"\", revisar\"\r\n");
}

// A name typed at the sign-in is kept as typed, and stays a text in a spreadsheet: the CSV guards
// it, and LibreOffice Calc reads the workbook with no formula in it.
TEST_P(AuditTrail, FormulasTypedAsNamesStayTextsInExports) {
  Add("=HYPERLINK(\"http://x.test\",\"x\")", kAuditSignInFailed, 0, "no hay tal cuenta");
  Add("ana", kAuditRun, 4, "+1 completada");
  std::vector<AuditEntry> entries;
  ASSERT_TRUE(ReadAudit(db().db(), {}, entries).ok());
  EXPECT_EQ(entries[0].rec.PERSON, "=HYPERLINK(\"http://x.test\",\"x\")");
  const std::string csv = AuditCsv(entries);
  EXPECT_NE(csv.find(",\"'=HYPERLINK(\"\"http://x.test\"\",\"\"x\"\")\","), std::string::npos)
      << csv;
  EXPECT_NE(csv.find(",'+1 completada\r\n"), std::string::npos) << csv;
  if (GetParam() != "sqlite") return;
  TAVIR_NEED_SERVER(CalcAvailable(), "LibreOffice Calc (soffice)");
  const std::string xlsx = db().dir() + "/auditoria.xlsx";
  ASSERT_TRUE(sheet::WriteXlsx(xlsx, "Auditoría", {AuditTable(entries)}).ok());
  const CalcBook book = ReadFods(CalcConvert(xlsx, "fods", db().dir()));
  ASSERT_EQ(book.sheets.size(), 1u);
  const CalcSheet& sheet = book.sheets[0];
  EXPECT_EQ(sheet.At(1, 2).type, "string");
  EXPECT_EQ(sheet.At(1, 2).text, "'=HYPERLINK(\"http://x.test\",\"x\")");
  EXPECT_EQ(sheet.At(2, 5).type, "float");
  EXPECT_EQ(sheet.At(2, 5).value, "4");
  EXPECT_EQ(book.formulas, 0);
}

TAVIR_E2E_BACKENDS(AuditTrail);

}  // namespace
}  // namespace tavir::testing
