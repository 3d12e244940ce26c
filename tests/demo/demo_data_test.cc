/*
 * Builds the demo payroll into a database and reads it back with SQL to check that its rows agree
 * with one another. A test opens a DbFixture, sets the DemoSize fields it cares about, calls
 * BuildDemoDatabase and then queries the tables. Many rules are checked backwards: the query
 * counts the rows that break the rule and the test expects 0. The last two tests look at the build
 * itself: the same seed repeats its rows, and a build that fails leaves what was there.
 */
#include "demo/demo_data.h"

#include <gtest/gtest.h>

#include <set>

#include "support/db_fixture.h"

namespace tavir {
namespace {

using testing::DbFixture;

// Runs a query whose single value is a number; std::stol throws on text that does not start with
// one, so pass it COUNT queries.
long Count(DbFixture& f, const std::string& sql) { return std::stol(f.One(sql)); }

TEST(DemoData, FillsEveryTableForTheRunPeriod) {
  DbFixture f;
  DemoSize size;
  size.employees = 40;
  size.concepts = 14;
  DemoPeriod period;
  // The build fills `period`, and the queries below bind its fields, so they depend on this call
  // having succeeded.
  Status e = BuildDemoDatabase(f.db(), size, &period);
  ASSERT_TRUE(e.ok()) << e.code << " " << e.text;

  EXPECT_EQ(period.tipo, "01");
  EXPECT_EQ(period.clase, "01");
  EXPECT_EQ(period.ano, "2024");
  EXPECT_EQ(period.mes, "07");
  EXPECT_EQ(period.prd, "01");

  EXPECT_EQ(Count(f, "SELECT COUNT(*) FROM EMP"), 40);
  EXPECT_EQ(Count(f, "SELECT COUNT(*) FROM CPR"), 24);
  EXPECT_EQ(Count(f, "SELECT COUNT(*) FROM HSL WHERE Empleado = '100001'"), 3);
  EXPECT_EQ(Count(f, "SELECT COUNT(*) FROM VAC WHERE EMPLEADO = '100001'"), 1);
  EXPECT_GE(Count(f, "SELECT COUNT(*) FROM ACU WHERE EMPLEADO = '100001'"), 12);
  EXPECT_EQ(Count(f, "SELECT COUNT(*) FROM VLD"), 1);
  EXPECT_GT(Count(f, "SELECT COUNT(*) FROM TAG"), 0);

  // The parameter row, its payroll, type and calendar rows for the window and the run period.
  EXPECT_EQ(f.One("SELECT Nomina FROM PRT WHERE TIPO_NOM = ? AND CLASE_NOM = ?",
                  {period.tipo, period.clase}),
            "0101");
  EXPECT_EQ(Count(f, "SELECT COUNT(*) FROM NOM"), 1);
  EXPECT_EQ(f.One("SELECT Dias_Mes FROM TNM WHERE TIPO_NOM = '01'"), "30");
  EXPECT_EQ(f.One("SELECT F_INICIO FROM CPR WHERE ANO = ? AND MES = ? AND PRD = ?",
                  {period.ano, period.mes, period.prd}),
            "2024-07-01");
  // PRT names the window by period keys, and the join to CPR turns them into dates. The window
  // runs from 2024-01-01 to 2024-06-30, ending the day before the run period starts on 2024-07-01.
  EXPECT_EQ(f.One("SELECT c.F_INICIO FROM CPR c JOIN PRT p ON c.ANO = p.ANO_INI AND "
                  "c.MES = p.MES_INI AND c.PRD = p.PRD_INI"),
            "2024-01-01");
  EXPECT_EQ(f.One("SELECT c.F_FIN FROM CPR c JOIN PRT p ON c.ANO = p.ANO_FIN AND "
                  "c.MES = p.MES_FIN AND c.PRD = p.PRD_FIN"),
            "2024-06-30");
  EXPECT_EQ(Count(f, "SELECT COUNT(*) FROM CPT c JOIN PRT p ON c.CONCEPTO = p.Cpt_Ret"), 1);
}

TEST(DemoData, GroupingConceptsExistAndUseEveryTypeCode) {
  DbFixture f;
  DemoSize size;
  size.employees = 5;
  size.concepts = 17;  // past fourteen the type codes repeat
  ASSERT_TRUE(BuildDemoDatabase(f.db(), size, nullptr).ok());

  // One row for each concept asked for: 17 concepts over 14 type codes, so at least three share a
  // code with another.
  EXPECT_EQ(Count(f, "SELECT COUNT(*) FROM CAD c JOIN PRT p ON c.AGRUPACION = p.Agrup_CPT"), 17);
  EXPECT_EQ(Count(f,
                  "SELECT COUNT(*) FROM CAD c JOIN PRT p ON c.AGRUPACION = p.Agrup_CPT "
                  "WHERE c.CONCEPTO NOT IN (SELECT CONCEPTO FROM CPT)"),
            0);
  // The set folds the repeated codes, so 17 concepts can still equal the 14 codes wanted.
  std::set<std::string> types;
  for (const auto& row : f.Rows("SELECT v.VALOR FROM VCP v JOIN CAD c ON c.CONCEPTO = v.CONCEPTO "
                                "WHERE c.AGRUPACION = 'RETRO' AND v.CLAVE = 'Frt:TpRtr'")) {
    types.insert(row[0]);
  }
  // The two iterators come from separate calls, so DemoTypeCodes must give the same container each
  // time.
  const std::set<std::string> want(DemoTypeCodes().begin(), DemoTypeCodes().end());
  EXPECT_EQ(want.size(), 14u);
  // Equality works both ways: a code no concept uses fails, and so does a stored code that is not
  // in the list.
  EXPECT_EQ(types, want);
  // Every paid or averaged grouping a concept names has concepts.
  EXPECT_EQ(Count(f,
                  "SELECT COUNT(*) FROM VCP v WHERE v.CLAVE IN ('Frt:AgrPago', "
                  "'Frt:Agrpromedio', 'Frt:AgrOBase') AND v.VALOR NOT IN "
                  "(SELECT AGRUPACION FROM CAD)"),
            0);
  // The parameters the brief of each type needs.
  for (const char* key : {"Frt:promedio", "Frt:AfecACU", "Frt:NvAdicional", "FRT:TablaAntg",
                          "Frt:AgrOBase", "Frt:CptAcu"}) {
    EXPECT_GT(Count(f, std::string("SELECT COUNT(*) FROM VCP WHERE CLAVE = '") + key + "'"), 0)
        << key;
  }
}

// Three employees are enough because both surnames must turn up among the first three, once each.
// The doubled quote in the SQL stands for one apostrophe.
TEST(DemoData, NamesWithQuotesAndAccents) {
  DbFixture f;
  DemoSize size;
  size.employees = 3;
  ASSERT_TRUE(BuildDemoDatabase(f.db(), size, nullptr).ok());
  EXPECT_EQ(Count(f, "SELECT COUNT(*) FROM EMP WHERE APELLIDO LIKE 'O''Neill%'"), 1);
  EXPECT_EQ(Count(f, "SELECT COUNT(*) FROM EMP WHERE APELLIDO LIKE 'Muñoz%'"), 1);
}

TEST(DemoData, SalaryChangesMostlyInsideTheWindow) {
  DbFixture f;
  DemoSize size;
  size.employees = 200;
  ASSERT_TRUE(BuildDemoDatabase(f.db(), size, nullptr).ok());
  long inside = Count(f,
                      "SELECT COUNT(*) FROM EMP WHERE F_CAMBIO BETWEEN '2024-01-01' AND "
                      "'2024-06-30'");
  long retired = Count(f, "SELECT COUNT(*) FROM EMP WHERE Estado <> ''");
  // Both bounds are strict: of 200 employees, 141 to 199 change inside the window, so at least one
  // has a change outside it or none at all.
  EXPECT_GT(inside, 140);
  EXPECT_LT(inside, 200);
  EXPECT_GT(retired, 0);
  EXPECT_GT(Count(f, "SELECT COUNT(*) FROM EMR"), 0);
  // The salary before the change is lower than the one from the change on.
  EXPECT_EQ(Count(f,
                  "SELECT COUNT(*) FROM EMP e WHERE e.F_CAMBIO IS NOT NULL AND "
                  "(SELECT SALARIO FROM HSL h WHERE h.Empleado = e.EMPLEADO AND h.F_AUMENTO "
                  "= e.F_CAMBIO) <= (SELECT MAX(SALARIO) FROM HSL h WHERE h.Empleado = "
                  "e.EMPLEADO AND h.F_AUMENTO < e.F_CAMBIO)"),
            0);
  // Every vacation in the window is around the employee's change when that lies in the window.
  EXPECT_EQ(Count(f,
                  "SELECT COUNT(*) FROM EMP e JOIN VAC v ON v.EMPLEADO = e.EMPLEADO WHERE "
                  "v.ESTADO = '1' AND e.F_CAMBIO BETWEEN '2024-01-01' AND '2024-06-30' AND "
                  "NOT (v.F_Sal < e.F_CAMBIO AND v.F_Reg > e.F_CAMBIO)"),
            0);
}

TEST(DemoData, SameSeedSameRows) {
  // Each call builds in a fixture of its own, since a second build over the same rows would be
  // refused.
  auto Dump = [](unsigned seed) {
    DbFixture f;
    DemoSize size;
    size.employees = 20;
    size.seed = seed;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this lambda
    // returns rows.
    EXPECT_TRUE(BuildDemoDatabase(f.db(), size, nullptr).ok());
    // The order by employee makes the two results comparable row by row, and the sum brings each
    // employee's ACU amounts into the comparison.
    return f.Rows(
        "SELECT e.EMPLEADO, e.APELLIDO, e.NOMBRE, e.F_CAMBIO, "
        "(SELECT SUM(VALOR) FROM ACU a WHERE a.EMPLEADO = e.EMPLEADO) FROM EMP e ORDER BY 1");
  };
  EXPECT_EQ(Dump(7), Dump(7));
  EXPECT_NE(Dump(7), Dump(8));
}

TEST(DemoData, ARefusedRowLeavesTheTablesAsTheyWere) {
  DbFixture f;
  DemoSize size;
  size.employees = 30;
  ASSERT_TRUE(BuildDemoDatabase(f.db(), size, nullptr).ok());
  // The sum is kept beside the count so that a changed amount shows even when the number of rows
  // is the same.
  const auto before = f.Rows("SELECT COUNT(*), SUM(VALOR) FROM ACU");
  // The same rows again: the first that repeats a key is refused, and nothing of the second
  // build stays, whichever of the rows written together was refused.
  for (int employees : {30, 1200}) {
    size.employees = employees;
    const Status e = BuildDemoDatabase(f.db(), size, nullptr);
    EXPECT_FALSE(e.ok());
    EXPECT_FALSE(e.table.empty()) << e.text;
    EXPECT_EQ(f.Rows("SELECT COUNT(*), SUM(VALOR) FROM ACU"), before);
    // Still the 30 of the first build, even after an attempt with 1200.
    EXPECT_EQ(Count(f, "SELECT COUNT(*) FROM EMP"), 30);
  }
}

}  // namespace
}  // namespace tavir
