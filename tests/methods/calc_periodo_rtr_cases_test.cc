// The retro window and its day counts as plain functions, as tables of cases: no database, no
// program. The window from the parameters or the report's range, which type codes take their
// window from the vacations, and the days before and after the change in calendar and
// commercial days.
#include <gtest/gtest.h>

#include "methods/calc_periodo_rtr.h"
#include "outside/base/dates.h"

namespace tavir {
namespace {

std::int32_t Day(int y, int m, int d) { return ToDayNumber(y, m, d); }

TEST(CalcPeriodoRtr, WindowFromParametersOrTheReportsRange) {
  RptRecord rpt;
  rpt.FCHINI = Day(2024, 6, 1);
  rpt.FCHFNL = Day(2024, 6, 30);
  struct Case {
    const char* name;
    ConceptParamTable params;
    const char* tprtr;
    std::int32_t ini, fin;
    bool vacation, history;
  };
  const Case kCases[] = {
      {"report range", {}, "DS", rpt.FCHINI, rpt.FCHFNL, false, false},
      {"given",
       {{"Frt:FIniRtr", std::to_string(Day(2024, 5, 1))},
        {"Frt:FFinRtr", std::to_string(Day(2024, 5, 31))}},
       "DS",
       Day(2024, 5, 1),
       Day(2024, 5, 31),
       false,
       false},
      {"vacation type", {{"Frt:ValFVac", "S"}}, "V", rpt.FCHINI, rpt.FCHFNL, true, false},
      {"vacation history", {{"Frt:VerFecHVA", "s"}}, "bv ", rpt.FCHINI, rpt.FCHFNL, true, true},
  };
  for (const Case& c : kCases) {
    const RetroWindow w = CalcPeriodoRtr(c.params, c.tprtr, rpt, Day(2024, 6, 16), false);
    EXPECT_EQ(w.FINIRTR, c.ini) << c.name;
    EXPECT_EQ(w.FFINRTR, c.fin) << c.name;
    EXPECT_EQ(w.FchIni, c.ini) << c.name;
    EXPECT_EQ(w.FchFin, c.fin) << c.name;
    EXPECT_EQ(w.vacation, c.vacation) << c.name;
    EXPECT_EQ(w.from_history(), c.history) << c.name;
  }
}

TEST(CalcPeriodoRtr, VacationTypes) {
  struct Case {
    const char* tprtr;
    bool vacation;
  };
  // Trailing blanks are ignored and case does not count; a leading blank makes another code.
  const Case kCases[] = {{"V", true},   {"vu", true},  {"VN  ", true}, {"BV", true},
                         {" V", false}, {"DF", false}, {"T", false},   {"", false}};
  for (const Case& c : kCases) EXPECT_EQ(IsVacationType(c.tprtr), c.vacation) << c.tprtr;
}

TEST(CalcPeriodoRtr, DaysBeforeAndAfterTheChange) {
  struct Case {
    const char* name;
    std::int32_t ini, fin, cambio;
    const char* tipcld;
    double da, dd;
  };
  const Case kCases[] = {
      {"calendar", Day(2024, 6, 1), Day(2024, 6, 30), Day(2024, 6, 16), " ", 15, 15},
      // Across a leap February: 15 calendar days before 1 March, 16 commercial ones (Feb 15 to
      // Mar 1 is one 30-day month less 14 days).
      {"leap February", Day(2024, 2, 15), Day(2024, 3, 15), Day(2024, 3, 1), " ", 15, 15},
      {"leap February, commercial", Day(2024, 2, 15), Day(2024, 3, 15), Day(2024, 3, 1), "C", 16,
       15},
      // A 31st stays the 31st in commercial days.
      {"to the 31st", Day(2024, 7, 1), Day(2024, 7, 31), Day(2024, 7, 16), "C", 15, 16},
      // A change after the window: no day after it (negative days, as the procedure counts them).
      {"change after", Day(2024, 6, 1), Day(2024, 6, 30), Day(2024, 7, 5), " ", 34, -4},
  };
  for (const Case& c : kCases) {
    const RetroDays d = ContarDiasRtr(c.ini, c.fin, c.cambio, c.tipcld, false);
    EXPECT_EQ(d.w_DA, c.da) << c.name;
    EXPECT_EQ(d.w_DD, c.dd) << c.name;
  }
  const RetroDays traced =
      ContarDiasRtr(Day(2024, 6, 1), Day(2024, 6, 30), Day(2024, 6, 16), " ", true);
  EXPECT_EQ(traced.trace,
            (TraceLines{" Dias Despues 15 Dias Antes 15 Fecha Inicial 01.06.2024 Fecha "
                        "Final 30.06.2024 Fecha Cambio 16.06.2024"}));
}

}  // namespace
}  // namespace tavir
