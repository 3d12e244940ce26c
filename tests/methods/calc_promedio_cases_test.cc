// The average basis as a plain function, as tables of cases: no database, no program. The window
// (its length and last day from the parameters or their defaults, never before the hire date, in
// commercial days for the calendar type C) and the average per day of the sum paid over it.
#include <gtest/gtest.h>

#include "methods/calc_promedio.h"
#include "outside/base/dates.h"
#include "outside/payroll/payroll_rules.h"

namespace tavir {
namespace {

std::int32_t Day(int y, int m, int d) { return ToDayNumber(y, m, d); }

TEST(CalcPromedio, WindowFromParametersOrDefaults) {
  const std::int32_t cambio = Day(2024, 6, 16);
  struct Case {
    const char* name;
    ConceptParamTable params;
    const char* tipcld;
    std::int32_t hire;
    std::int32_t dias, ffin;
    std::int32_t ini, fin;
    double divisor;
  };
  const Case kCases[] = {
      // 365 days back from the change: the window holds 366 days, divided by 365.
      {"defaults", {}, " ", Day(2010, 1, 1), 365, cambio, cambio - 365, cambio, 365},
      // A 360-day year for the calendar type J, in any case.
      {"type J", {}, "j", Day(2010, 1, 1), 360, cambio, cambio - 360, cambio, 360},
      {"given",
       {{"Frt:Diaspromedio", "30"}, {"Frt:FFinPromedio", std::to_string(Day(2024, 5, 31))}},
       " ",
       Day(2010, 1, 1),
       30,
       Day(2024, 5, 31),
       Day(2024, 5, 1),
       Day(2024, 5, 31),
       30},
      // A hire date inside the window: it starts there and divides by the days from there.
      {"hired inside",
       {{"Frt:Diaspromedio", "30"}},
       " ",
       Day(2024, 6, 1),
       30,
       cambio,
       Day(2024, 6, 1),
       cambio,
       16},
      // Commercial days: 30 days back is a month back; from a later hire, 30-day months.
      {"commercial",
       {{"Frt:Diaspromedio", "30"}},
       "C",
       Day(2010, 1, 1),
       30,
       cambio,
       PayrollRules::O_FCHCOMERCIAL(cambio, 30, "-"),
       cambio,
       30},
      {"commercial hired inside",
       {{"Frt:Diaspromedio", "60"}},
       "C",
       Day(2024, 5, 10),
       60,
       cambio,
       Day(2024, 5, 10),
       cambio,
       37},
      // Zero and negative parameters take the defaults.
      {"zero",
       {{"Frt:Diaspromedio", "0"}, {"Frt:FFinPromedio", "-4"}},
       " ",
       Day(2010, 1, 1),
       365,
       cambio,
       cambio - 365,
       cambio,
       365},
  };
  for (const Case& c : kCases) {
    const PromedioWindow w = CalcPromedioWindow(c.params, c.tipcld, cambio, c.hire, false);
    EXPECT_EQ(w.DIASPROMEDIO, c.dias) << c.name;
    EXPECT_EQ(w.FFINPROMEDIO, c.ffin) << c.name;
    EXPECT_EQ(w.FchIni, c.ini) << c.name;
    EXPECT_EQ(w.FchFin, c.fin) << c.name;
    EXPECT_EQ(w.divisor, c.divisor) << c.name;
    EXPECT_TRUE(w.trace.empty()) << c.name << ": no trace with the switch off";
  }
}

TEST(CalcPromedio, AverageOfThePaidSumPerDay) {
  struct Case {
    double divisor, paid, average;
  };
  const Case kCases[] = {
      {30, 3000, 100},
      {365, 0, 0},
      {16, 100, 6.25},
      // A hire date after the window's end leaves no day to divide by.
      {0, 500, 0},
      {-3, 500, 0},
  };
  for (const Case& c : kCases) {
    PromedioWindow w;
    w.divisor = c.divisor;
    EXPECT_EQ(CalcPromedio(w, c.paid, false).value, c.average) << c.divisor << " " << c.paid;
  }
}

TEST(CalcPromedio, TraceLinesAsTheRunWritesThem) {
  const PromedioWindow w = CalcPromedioWindow(ConceptParamTable{{"Frt:Diaspromedio", "30"}}, " ",
                                              Day(2024, 6, 16), Day(2024, 6, 1), true);
  ASSERT_EQ(w.trace.size(), 1u);
  EXPECT_EQ(w.trace[0],
            " Dias Promedio 30 Antiguedad 01.06.2024 Fecha Inicial 01.06.2024 divisor 16");
  const Promedio p = CalcPromedio(w, 100, true);
  EXPECT_EQ(p.trace,
            (TraceLines{" Promedio 100 Fecha Inicial 01.06.2024 Fecha Final 16.06.2024 divisor 16",
                        " Promedio Dividido 6.25 Fecha Inicial 01.06.2024 Fecha Final 16.06.2024 "
                        "divisor 16"}));
}

}  // namespace
}  // namespace tavir
