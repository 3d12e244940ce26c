// The read log: what a wrapped connection logs, and its replay on the same database.
#include "outside/db/read_log.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/db_fixture.h"

namespace tavir {
namespace {

using testing::DbFixture;

TEST(ReadLog, ReplayRunsTheLoggedReadsAndRowsOnly) {
  DbFixture f;
  f.Exec(
      "INSERT INTO EMP (EMPLEADO, APELLIDO) VALUES ('E1', 'Perez'), ('E2', 'Rios'), ('E3', 'Sosa');"
      "INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES ('E1', '2024-01-01', 10),"
      " ('E1', '2024-03-01', 12), ('E2', '2024-02-01', 20);");
  const std::string log = f.dir() + "/reads.log";
  Status error;
  {
    auto db = RecordReads(f.OpenAnother(), log, error);
    ASSERT_TRUE(db) << error.text;
    ASSERT_TRUE(db->Begin().ok());
    // An outer cursor read row by row while other statements run, as the employee loop does.
    std::unique_ptr<Cursor> emp;
    ASSERT_TRUE(db->Query("SELECT EMPLEADO FROM EMP ORDER BY EMPLEADO", {}, emp).ok());
    while (emp->Next()) {
      Value code = emp->Get(0);
      std::unique_ptr<Cursor> hsl;
      ASSERT_TRUE(db->Query("SELECT SALARIO FROM HSL WHERE Empleado = ? ORDER BY F_AUMENTO",
                            std::span<const Value>(&code, 1), hsl)
                      .ok());
      hsl->Next();  // only the first row is read
    }
    // A write is passed on, not logged.
    ASSERT_TRUE(db->Execute("INSERT INTO RRU (LINEA) VALUES ('x')").ok());
    ASSERT_TRUE(db->Rollback().ok());
  }
  ReplayCounts counts;
  ASSERT_TRUE((error = ReplayReads(f.db(), log, counts)).ok()) << error.text;
  // One EMP query and three HSL queries; rows: the three employees and E1's and E2's first rows.
  EXPECT_EQ(counts.statements, 4);
  EXPECT_EQ(counts.rows, 5);
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM RRU"), "0") << "the replay writes nothing";

  // A cut log is reported, not taken as the end of the reads.
  std::string bytes;
  {
    std::ifstream in(log, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 10u);
  std::ofstream(log, std::ios::binary | std::ios::trunc).write(bytes.data(), 10);
  ReplayCounts cut;
  EXPECT_FALSE((error = ReplayReads(f.db(), log, cut)).ok());
  EXPECT_NE(error.text.find("incompleto"), std::string::npos) << error.text;
  EXPECT_FALSE((error = ReplayReads(f.db(), f.dir() + "/missing.log", cut)).ok());
}

}  // namespace
}  // namespace tavir
