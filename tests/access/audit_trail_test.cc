// The audit trail on both backends: rows only ever added (the database itself refuses to change
// or delete them, whoever asks), read back filtered by person, action, dates and run, and
// exported as CSV.
#include "access/audit_trail.h"

#include <gtest/gtest.h>

#include "outside/db/schema.h"
#include "support/e2e.h"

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

TAVIR_E2E_BACKENDS(AuditTrail);

}  // namespace
}  // namespace tavir::testing
