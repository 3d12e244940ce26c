// Which employees the run pays, through the real binary: the three rules of the salary change
// ("Frt:SinFAum", "Frt:Fecha", the window), "Frt:IncRet" in both selection modes, and the
// grouping mode's order and duplicates. Every employee is valued with type "DS" (the increase
// over the whole window 1-30 June: (Act - Ant) x 30 days).
#include <gtest/gtest.h>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

// E1 Alba: change 16 June 2024 (in the window): 3000 -> 3600, DS 20 x 30 = 600.
// E2 Bravo: change 10 May 2024 (before the window; day number 81583): 2400 -> 3600,
//   Ant 80, Act 120: DS 40 x 30 = 1200.
// E3 Cruz: no F_CAMBIO at all, salary rows 2400 and 3600: never paid.
const char kChangeDates[] = R"sql(
INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, F_ANTIGUEDAD, F_CAMBIO) VALUES
  ('E2', 'Bravo', 'Beto', 'Q', '1', '2020-01-01', '2024-05-10'),
  ('E3', 'Cruz', 'Carla', 'Q', '1', '2020-01-01', NULL);
INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES
  ('E2', '2023-01-01', 2400), ('E2', '2024-05-10', 3600),
  ('E3', '2023-01-01', 2400), ('E3', '2024-06-16', 3600);
)sql";

RowList Paid(E2eDb& db) { return db.Rows("SELECT EMPLEADO, VALOR FROM NVN ORDER BY ID"); }

class Employees : public E2eTest {};

TEST_P(Employees, SalaryChangeRules) {
  struct Case {
    const char* name;
    ParamList run_params;
    RowList paid;
  };
  const Case cases[] = {
      // Neither parameter: the change must lie in the window; only E1.
      {"Window", {}, {{"E1", "600"}}},
      // "Frt:SinFAum" "S" or "s": every candidate with a change date, whatever the date; E3 has
      // none and stays out.
      {"SinFAum", {{"Frt:SinFAum", "S"}}, {{"E1", "600"}, {"E2", "1200"}}},
      {"SinFAumLower", {{"Frt:SinFAum", "s"}}, {{"E1", "600"}, {"E2", "1200"}}},
      // "Frt:Fecha": exactly that day (10 May 2024 = 81583), even outside the window.
      {"Fecha", {{"Frt:Fecha", "81583"}}, {{"E2", "1200"}}},
      // "Frt:Fecha" of another day: nobody; the window no longer applies.
      {"FechaOtherDay", {{"Frt:Fecha", "81584"}}, {}},
      // "Frt:SinFAum" wins over "Frt:Fecha".
      {"SinFAumBeforeFecha",
       {{"Frt:SinFAum", "S"}, {"Frt:Fecha", "81584"}},
       {{"E1", "600"}, {"E2", "1200"}}},
      // Any other "Frt:SinFAum" text is not "S": the window rule.
      {"SinFAumNo", {{"Frt:SinFAum", "N"}}, {{"E1", "600"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    db.Exec(kChangeDates);
    db.Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
    db.Exec(RunParams(c.run_params));
    RunResult r = RunPeriod(db);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Paid(db), c.paid);
  }
}

// The previous salary is the last salary row dated before the change: a row on the change date
// itself is the new salary, not the previous one. E1 gets a further row on 1 June 2024 (3300):
// Ant = 3300 / 240 x 8 = 110; DS (120 - 110) x 30 = 300.
TEST_P(Employees, PreviousSalaryIsTheLastRowBeforeTheChange) {
  db().Exec(kBasePayroll);
  db().Exec("INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES ('E1', '2024-06-01', 3300);");
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  auto recs = ReadLinesCsv(r.lines_csv).Records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["SLRANT"], "13.75");
  EXPECT_EQ(recs[0]["SLRACT"], "15");
  EXPECT_EQ(Paid(db()), (RowList{{"E1", "300"}}));
}

// E2 Bravo and E3 Cruz both change on 10 / 16 June (in the window); E2 is retired (Estado "R").
// E2: 2400 -> 3600 on 10 June: DS 1200. E3: 3000 -> 3600 on 16 June: DS 600.
// E4 Diaz belongs to payroll type M: never selected. Grouping DEP/VENTAS lists, by OFICIO:
// 01 E3, 02 E1, 03 E2, 04 E3 again, 05 E9 (not in EMP), 06 E4; E1 is also listed under DATO
// OTRO with OFICIO 00, which the grouping statement does not read.
const char kSelection[] = R"sql(
INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, Estado, F_ANTIGUEDAD, F_CAMBIO)
  VALUES
  ('E2', 'Bravo', 'Beto', 'Q', '1', 'R', '2020-01-01', '2024-06-10'),
  ('E3', 'Cruz', 'Carla', 'Q', '1', '', '2020-01-01', '2024-06-16'),
  ('E4', 'Diaz', 'Dora', 'M', '1', '', '2020-01-01', '2024-06-16');
INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES
  ('E2', '2023-01-01', 2400), ('E2', '2024-06-10', 3600),
  ('E3', '2023-01-01', 3000), ('E3', '2024-06-16', 3600),
  ('E4', '2023-01-01', 3000), ('E4', '2024-06-16', 3600);
INSERT INTO OGR (AGRUPACION, DATO, EMPLEADO, OFICIO) VALUES
  ('DEP', 'VENTAS', 'E2', '03'), ('DEP', 'VENTAS', 'E3', '01'), ('DEP', 'VENTAS', 'E1', '02'),
  ('DEP', 'VENTAS', 'E3', '04'), ('DEP', 'VENTAS', 'E9', '05'), ('DEP', 'VENTAS', 'E4', '06'),
  ('DEP', 'OTRO', 'E1', '00');
)sql";

TEST_P(Employees, IncRetAndGroupingOrder) {
  struct Case {
    const char* name;
    bool grouping;
    const char* incret;  // nullptr: not set
    RowList paid;
  };
  const Case cases[] = {
      // By payroll, in surname order; the retired E2 only with "Frt:IncRet" "S" or "s".
      {"PayrollActiveOnly", false, nullptr, {{"E1", "600"}, {"E3", "600"}}},
      {"PayrollIncRet", false, "S", {{"E1", "600"}, {"E2", "1200"}, {"E3", "600"}}},
      {"PayrollIncRetLower", false, "s", {{"E1", "600"}, {"E2", "1200"}, {"E3", "600"}}},
      // By grouping, in OFICIO order (E3, E1, E2), E3 once, E9 and E4 skipped.
      {"GroupingActiveOnly", true, nullptr, {{"E3", "600"}, {"E1", "600"}}},
      {"GroupingIncRet", true, "S", {{"E3", "600"}, {"E1", "600"}, {"E2", "1200"}}},
      {"GroupingIncRetLower", true, "s", {{"E3", "600"}, {"E1", "600"}, {"E2", "1200"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    db.Exec(kSelection);
    db.Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
    if (c.grouping) db.Exec("UPDATE PRT SET AGRUPACION = 'DEP', DATO = 'VENTAS';");
    if (c.incret) db.Exec(RunParams({{"Frt:IncRet", c.incret}}));
    RunResult r = RunPeriod(db);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Paid(db), c.paid);
    // Numbers run 1, 2, ... in the order of the visits.
    RowList numbers = db.Rows("SELECT SECUENCIA FROM NVN ORDER BY ID");
    for (std::size_t i = 0; i < numbers.size(); ++i)
      EXPECT_EQ(numbers[i][0], std::to_string(i + 1));
  }
}

TAVIR_E2E_BACKENDS(Employees);

}  // namespace
}  // namespace tavir::testing
