// The employee's salary figures as plain functions, as tables of cases: no database, no program.
// Whether the salary change counts under each rule, and the daily salaries of a concept.
#include <gtest/gtest.h>

#include "methods/salaries.h"
#include "outside/base/dates.h"

namespace tavir {
namespace {

std::int32_t Day(int y, int m, int d) { return ToDayNumber(y, m, d); }

TEST(Salaries, WhenTheSalaryChangeCounts) {
  RptRecord rpt;
  rpt.FCHINI = Day(2024, 6, 1);
  rpt.FCHFNL = Day(2024, 6, 30);
  struct Case {
    const char* name;
    std::int32_t f_cambio;
    const char* sinfaum;
    std::int32_t fecha;
    bool counts;
  };
  const Case kCases[] = {
      {"in the range", Day(2024, 6, 16), "N", 0, true},
      {"first day", Day(2024, 6, 1), "N", 0, true},
      {"last day", Day(2024, 6, 30), "N", 0, true},
      {"before the range", Day(2024, 5, 31), "N", 0, false},
      {"after the range", Day(2024, 7, 1), "N", 0, false},
      // Frt:Fecha names the one date that counts, in the range or not.
      {"the named date", Day(2024, 1, 10), "N", Day(2024, 1, 10), true},
      {"another date", Day(2024, 6, 16), "N", Day(2024, 1, 10), false},
      // Frt:SinFAum S: every change counts, whatever its date; "s" too.
      {"any date", Day(2010, 1, 1), "S", Day(2024, 1, 10), true},
      {"any date, lower s", Day(2010, 1, 1), "s", 0, true},
      // No change date: no change under any rule.
      {"no date", 0, "S", 0, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(SalaryChangeCounts(c.f_cambio, c.sinfaum, c.fecha, rpt), c.counts) << c.name;
  }
}

TEST(Salaries, DailySalariesWithTheAverageBasis) {
  EXPECT_EQ(HourlySalary(3000, 240), 12.5);
  EXPECT_EQ(HourlySalary(3000, 0), 0);
  struct Case {
    double slrhorant, slrhoract, hrs_dia, promedio;
    double ant, act, slrant, slract;
  };
  const Case kCases[] = {
      {12.5, 15, 8, 0, 100, 120, 12.5, 15},
      {12.5, 15, 8, 20, 120, 140, 15, 17.5},
      {12.5, 15, 0, 20, 20, 20, 0, 0},  // no hours a day: no hourly salary, never an infinity
  };
  for (const Case& c : kCases) {
    const DailySalaries d = CalcSalariosDia(c.slrhorant, c.slrhoract, c.hrs_dia, c.promedio, false);
    EXPECT_EQ(d.SlrDiaAnt, c.ant);
    EXPECT_EQ(d.SlrDiaAct, c.act);
    EXPECT_EQ(d.SLRANT, c.slrant);
    EXPECT_EQ(d.SLRACT, c.slract);
  }
  EXPECT_EQ(CalcSalariosDia(12.5, 15, 8, 0, true).trace,
            (TraceLines{" SlrDiaAnt$ 100 SlrDiaAct$ 120 rtr:SlrAnt 12.5 rtr:SlrAct 15"}));
}

}  // namespace
}  // namespace tavir
