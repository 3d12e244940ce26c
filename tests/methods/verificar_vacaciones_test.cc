// The vacation types take their window from the employee's vacations, through the real binary.
// Every case values E1 (Ant 100, Act 120 a day, change 16 June 2024, report window 1-30 June)
// with type "V" (no paid group): total = DA x 100 + DD x 120, hours = (DA + DD) x 8, where
// DA = change - first day of the span and DD = last day of the span - change + 1, the span being
// earliest qualifying leave .. return date of the last row in year order, less one day.
#include <gtest/gtest.h>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

struct VacationCase {
  const char* name;
  const char* rows;  // VAC or HVA rows of E1
  ParamList params;  // besides Frt:TpRtr "V"
  // Expected CSV HORANTCPT, HORACTCPT, VLRTTLCPT; empty: no line.
  std::vector<std::string> line;
};

const VacationCase kCases[] = {
    // Two qualifying rows; the first by year leaves 10 June and returns 20 June, the second
    // leaves 2 June and returns 6 June: span 2-5 June. DA = 16 - 2 = 14, DD = 5 - 16 + 1 = -10:
    // 14 x 100 - 10 x 120 = 200; hours 112 and -80.
    {"TwoRowsLastReturnCounts",
     "INSERT INTO VAC (EMPLEADO, ANO, ESTADO, F_Sal, F_Reg) VALUES"
     " ('E1', '2023', '1', '2024-06-10', '2024-06-20'),"
     " ('E1', '2024', '1', '2024-06-02', '2024-06-06');",
     {},
     {"112", "-80", "200"}},
    // A return on the window's first day qualifies: 25 May - 1 June gives the span 25-31 May.
    // DA = 16 June - 25 May = 22, DD = 31 May - 16 June + 1 = -15: 2200 - 1800 = 400.
    {"ReturnOnFirstDayQualifies",
     "INSERT INTO VAC (EMPLEADO, ANO, ESTADO, F_Sal, F_Reg) VALUES"
     " ('E1', '2024', '1', '2024-05-25', '2024-06-01');",
     {},
     {"176", "-120", "400"}},
    // Rows 25 May - 3 June (2023) and 10 - 24 June (2024): span 25 May - 23 June;
    // DA = 22, DD = 23 - 16 + 1 = 8: 2200 + 960 = 3160.
    {"SpanNotCutToTheWindow",
     "INSERT INTO VAC (EMPLEADO, ANO, ESTADO, F_Sal, F_Reg) VALUES"
     " ('E1', '2023', '1', '2024-05-25', '2024-06-03'),"
     " ('E1', '2024', '1', '2024-06-10', '2024-06-24');",
     {},
     {"176", "64", "3160"}},
    // The same rows with "Frt:VerFSalR" "s": the row that began before the window is left out;
    // span 10-23 June: DA = 6, DD = 8: 600 + 960 = 1560.
    {"VerFSalRLeavesOutEarlierStarts",
     "INSERT INTO VAC (EMPLEADO, ANO, ESTADO, F_Sal, F_Reg) VALUES"
     " ('E1', '2023', '1', '2024-05-25', '2024-06-03'),"
     " ('E1', '2024', '1', '2024-06-10', '2024-06-24');",
     {{"Frt:VerFSalR", "s"}},
     {"48", "64", "1560"}},
    // A VAC row whose state is below "1" is never read: no vacation, both counts 0, total 0,
    // the concept is skipped.
    {"StateBelowOneIsNotRead",
     "INSERT INTO VAC (EMPLEADO, ANO, ESTADO, F_Sal, F_Reg) VALUES"
     " ('E1', '2024', '0', '2024-06-10', '2024-06-24');",
     {},
     {}},
    // "Frt:VerFecHVA" "s" reads the history table HVA instead: 10 - 24 June gives 1560 as above;
    // the VAC row is not looked at.
    {"HistoryTable",
     "INSERT INTO HVA (EMPLEADO, ANO, F_Sal_R, F_Reg_R) VALUES"
     " ('E1', '2024', '2024-06-10', '2024-06-24');"
     "INSERT INTO VAC (EMPLEADO, ANO, ESTADO, F_Sal, F_Reg) VALUES"
     " ('E1', '2024', '1', '2024-06-01', '2024-07-01');",
     {{"Frt:VerFecHVA", "s"}},
     {"48", "64", "1560"}},
};

class Vacations : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(Vacations, SpanOfTheQualifyingRows) {
  const auto& [backend, index] = GetParam();
  const VacationCase& c = kCases[index];
  E2eDb db(backend);
  TAVIR_NEED_SERVER(!db.skipped(), "the PostgreSQL test server (TAVIR_TEST_PG_URI)");
  db.Exec(kBasePayroll);
  db.Exec(c.rows);
  ParamList p = {{"Frt:TpRtr", "V"}};
  p.insert(p.end(), c.params.begin(), c.params.end());
  db.Exec(ConceptParams("R100", p));
  RunResult r = RunPeriod(db);
  ASSERT_EQ(r.status, 0) << r.err;
  auto recs = ReadLinesCsv(r.lines_csv).Records();
  if (c.line.empty()) {
    EXPECT_TRUE(recs.empty());
    EXPECT_TRUE(NoveltyShort(db).empty());
    return;
  }
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["HORANTCPT"], c.line[0]);
  EXPECT_EQ(recs[0]["HORACTCPT"], c.line[1]);
  EXPECT_EQ(recs[0]["VLRTTLCPT"], c.line[2]);
  EXPECT_EQ(recs[0]["VLRRETCPT"], c.line[2]);
  const int hours = std::stoi(c.line[0]) + std::stoi(c.line[1]);
  EXPECT_EQ(NoveltyShort(db), (RowList{{"E1", "R100", "1", c.line[2], std::to_string(hours), ""}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Vacations,
                         ::testing::Combine(::testing::Values("sqlite", "postgresql"),
                                            ::testing::Range(0,
                                                             static_cast<int>(std::size(kCases)))),
                         [](const auto& info) {
                           return std::get<0>(info.param) + "_" +
                                  kCases[std::get<1>(info.param)].name;
                         });

class VacationChangeDate : public E2eTest {};

// "Frt:ValFVac" "S" moves a change date that lies before the vacation span to the span's first
// day, and the moved date holds for the employee's later concepts. E1's change is set to 1 June
// (still in the window; previous salary 3000, current 3600); vacation 10 - 24 June.
//   A1 "V": span 10-23 June, change moved to 10 June: DA = 0, DD = 14: 14 x 120 = 1680, hours 112.
//   A2 "DS" (report window 1-30 June) with the moved change: DA = 9, DD = 21, so HORANT 72,
//   HORACT 168; total 20 x 30 = 600. Unmoved it would show 0 and 240.
TEST_P(VacationChangeDate, MovedChangeDateHoldsForLaterConcepts) {
  db().Exec(kBasePayroll);
  db().Exec(R"sql(
    UPDATE EMP SET F_CAMBIO = '2024-06-01' WHERE EMPLEADO = 'E1';
    UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT';
    INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES ('A1', 'Vacaciones', 1),
      ('A2', 'Diferencia', 1);
    INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GRT', 'A1'), ('GRT', 'A2');
    INSERT INTO VAC (EMPLEADO, ANO, ESTADO, F_Sal, F_Reg) VALUES
      ('E1', '2024', '1', '2024-06-10', '2024-06-24');
  )sql");
  db().Exec(ConceptParams("A1", {{"Frt:TpRtr", "V"}, {"Frt:ValFVac", "S"}}) +
            ConceptParams("A2", {{"Frt:TpRtr", "DS"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  CsvTable csv = ReadLinesCsv(r.lines_csv);
  ASSERT_EQ(csv.rows.size(), 2u);
  EXPECT_EQ(csv.rows[0],
            (std::vector<std::string>{"E1", "Alba Ana", "A1", "Vacaciones", "1", "12.5", "15", "0",
                                      "112", "0", "0", "1680", "1680"}));
  EXPECT_EQ(csv.rows[1],
            (std::vector<std::string>{"E1", "Alba Ana", "A2", "Diferencia", "1", "12.5", "15", "72",
                                      "168", "0", "0", "600", "600"}));
  EXPECT_EQ(NoveltyShort(db()),
            (RowList{{"E1", "A1", "1", "1680", "112", ""}, {"E1", "A2", "2", "600", "240", ""}}));
}

TAVIR_E2E_BACKENDS(VacationChangeDate);

}  // namespace
}  // namespace tavir::testing
