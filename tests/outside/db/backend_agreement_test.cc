// Rows the two backends could order differently: a salary row without a date reads as day 0 and
// therefore sorts before every dated row, on both backends alike.
#include <gtest/gtest.h>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

class BackendAgreement : public E2eTest {};

// E1's salary history: an undated row (2000) and 3000 from 1 Jan 2023, both before the change on
// 16 June 2024; current salary 3600 is replaced by 3600 dated 16 June. The undated row is day 0,
// the oldest: the previous salary is the 1 Jan 2023 row, 3000 / 240 = 12.5 an hour; "DS" gives
// (120 - 100) x 30 = 600.
TEST_P(BackendAgreement, UndatedSalaryRowIsTheOldest) {
  db().Exec(kBasePayroll);
  db().Exec("INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES ('E1', NULL, 2000);");
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  auto recs = ReadLinesCsv(r.lines_csv).Records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["SLRANT"], "12.5");
  EXPECT_EQ(NoveltyShort(db()), (RowList{{"E1", "R100", "1", "600", "240", ""}}));
}

TAVIR_E2E_BACKENDS(BackendAgreement);

}  // namespace
}  // namespace tavir::testing
