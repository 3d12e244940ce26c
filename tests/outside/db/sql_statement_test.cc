// A statement as the steps compose it: the database gets marks and values, the trace the text
// with each value written in as FNSQLFMT's quoted literal, and both select the same rows.
#include "outside/db/sql_statement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "outside/payroll/payroll_rules.h"
#include "support/db_fixture.h"

namespace tavir {
namespace {

using testing::DbFixture;

TEST(SqlStatement, ShowsLiteralsAndSendsMarks) {
  struct Case {
    const char* value;
    const char* literal;  // as the shown text holds it
    const char* bound;    // the value the database gets
  };
  const Case cases[] = {
      {"Q1", "'Q1'", "Q1"},
      {"O'Brien  ", "'O''Brien'", "O'Brien"},
      {" ", "''", ""},
      {"x' OR '1'='1", "'x'' OR ''1''=''1'", "x' OR '1'='1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SqlStatement s(" SELECT * FROM EMP WHERE EMP.APELLIDO = ");
    s.Param(c.value).Text(" ORDER BY EMP.APELLIDO ");
    EXPECT_EQ(s.shown(), std::string(" SELECT * FROM EMP WHERE EMP.APELLIDO = ") + c.literal +
                             " ORDER BY EMP.APELLIDO ");
    EXPECT_EQ(PayrollRules::FNSQLFMT(c.value), c.literal);
    EXPECT_EQ(s.sql(), " SELECT * FROM EMP WHERE EMP.APELLIDO = ? ORDER BY EMP.APELLIDO ");
    ASSERT_EQ(s.values().size(), 1u);
    EXPECT_EQ(std::get<std::string>(s.values()[0]), c.bound);
    s.TrimEnd();
    EXPECT_EQ(s.shown().back(), 'O');
    EXPECT_EQ(s.sql().back(), 'O');
  }
}

// A shown text longer than the filter field is cut, and the cut text is what goes: the procedure
// sends its field as it stands.
TEST(SqlStatement, CutTextGoesAsItStands) {
  SqlStatement s("SELECT * FROM EMR WHERE EMR.EMPLEADO = ");
  s.Param(std::string(30, 'E')).Text(" ORDER BY EMR.F_ANTIGUEDAD");
  const std::string whole = s.shown();
  s.CutTo(50);
  EXPECT_EQ(s.shown(), whole.substr(0, 50));
  EXPECT_EQ(s.sql(), s.shown());
  EXPECT_TRUE(s.values().empty());
  // Short enough: nothing changes.
  SqlStatement t("SELECT 1 WHERE 'a' = ");
  t.Param("a").CutTo(50);
  EXPECT_EQ(t.sql(), "SELECT 1 WHERE 'a' = ?");
  EXPECT_EQ(t.values().size(), 1u);
}

// The marked form and the shown text select the same rows, whatever the value holds.
TEST(SqlStatement, BothFormsSelectTheSameRows) {
  DbFixture f;
  f.Exec(
      "INSERT INTO EMP (EMPLEADO, APELLIDO) VALUES ('E1', 'O''Brien'), ('E2', 'Perez'),"
      " ('E3', 'x'' OR ''1''=''1')");
  for (const char* value : {"O'Brien  ", "x' OR '1'='1", "Nadie", "' OR 1=1 --"}) {
    SCOPED_TRACE(value);
    SqlStatement s("SELECT EMPLEADO FROM EMP WHERE APELLIDO = ");
    s.Param(value).Text(" ORDER BY EMPLEADO");
    std::vector<std::string> by_marks, by_text;
    std::unique_ptr<Cursor> rows;
    ASSERT_TRUE(f.db().Query(s.sql(), s.values(), rows).ok());
    while (rows->Next()) by_marks.push_back(std::get<std::string>(rows->Get(0)));
    ASSERT_TRUE(f.db().Query(s.shown(), {}, rows).ok());
    while (rows->Next()) by_text.push_back(std::get<std::string>(rows->Get(0)));
    EXPECT_EQ(by_marks, by_text);
    EXPECT_LE(by_marks.size(), 1u);
  }
}

}  // namespace
}  // namespace tavir
