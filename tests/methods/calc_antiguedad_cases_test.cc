// Seniority and earlier employments as plain functions, as tables of cases: no database, no
// program. The seniority parameters and their defaults, the dates moved back by the earlier
// employments' days (calendar and commercial), the whole years, and the days of earlier
// employments counted until the first that starts on or after the hire date.
#include <gtest/gtest.h>

#include <vector>

#include "methods/calc_antiguedad.h"
#include "methods/verificar_emr.h"
#include "outside/base/dates.h"
#include "outside/payroll/payroll_rules.h"

namespace tavir {
namespace {

std::int32_t Day(int y, int m, int d) { return ToDayNumber(y, m, d); }

TEST(CalcAntiguedad, ParametersAndDefaults) {
  const std::int32_t ini = Day(2024, 6, 1), fin = Day(2024, 6, 30), hire = Day(2020, 1, 1);
  struct Case {
    const char* name;
    ConceptParamTable params;
    bool table, earlier;
    double fctint, diasano;
  };
  const Case kCases[] = {
      // Without a table nothing else is read: the interest factor alone has its default.
      {"no table", {}, false, false, 100, 0},
      {"defaults", {{"FRT:TablaAntg", "ANT"}}, true, false, 100, 365},
      {"given",
       {{"FRT:TablaAntg", "ANT"},
        {"FRT:FctInt", "50"},
        {"FRT:DiasAno", "36000"},
        {"FRT:VerEMR", "S"}},
       true,
       true,
       50,
       360},
      // The case of "S" counts for the earlier employments.
      {"lower s", {{"FRT:TablaAntg", "ANT"}, {"FRT:VerEMR", "s"}}, true, false, 100, 365},
  };
  for (const Case& c : kCases) {
    const AntiguedadStart s = CalcAntiguedadStart(c.params, ini, fin, hire, false);
    EXPECT_EQ(s.table(), c.table) << c.name;
    EXPECT_EQ(s.earlier_jobs(), c.earlier) << c.name;
    EXPECT_EQ(s.FCTINT, c.fctint) << c.name;
    EXPECT_EQ(s.DIASANO, c.diasano) << c.name;
    if (!c.table) continue;
    EXPECT_EQ(s.FchAntig, hire) << c.name;
    EXPECT_EQ(s.FchCumpl, hire) << c.name;
    EXPECT_EQ(s.FIniAntig, ini) << c.name;
    EXPECT_EQ(s.FFinAntig, fin) << c.name;
  }
}

TEST(CalcAntiguedad, DatesMovedBackByEarlierEmployments) {
  const std::int32_t hire = Day(2020, 3, 31), fin = Day(2024, 6, 30);
  const ConceptParamTable table{{"FRT:TablaAntg", "ANT"}};
  const AntiguedadStart start = CalcAntiguedadStart(table, Day(2024, 6, 1), fin, hire, false);
  struct Case {
    double days;
    const char* tipcld;
    double antig;
  };
  const Case kCases[] = {
      {0, " ", static_cast<double>(hire)},
      {100, " ", hire - 100.0},
      {0.5, " ", hire - 0.5},  // calendar days keep a fraction
      {30, "C", static_cast<double>(PayrollRules::O_FCHCOMERCIAL(hire, 30, "-"))},
  };
  for (const Case& c : kCases) {
    const AntiguedadDates d = CalcAntiguedadDates(table, start, c.days, c.tipcld, fin, 0, false);
    EXPECT_EQ(d.FchAntig, c.antig) << c.days << " " << c.tipcld;
    EXPECT_EQ(d.FchCumpl, c.antig) << c.days << " " << c.tipcld;
  }
  const AntiguedadDates traced = CalcAntiguedadDates(table, start, 0, " ", fin, 0, true);
  EXPECT_EQ(traced.trace,
            (TraceLines{" Dias Trabajados por Multiples Retiros 0 FRT:VerEMR ",
                        " Dias de Antiguedad del 31.03.2020 al 30.06.2024 Cumplimiento 31.03.2020 "
                        "Tabla ant: ANT Tipo_ctl:  F_FINAL: 30.06.2024 F_ini$: 01.06.2024 F_Fin$: "
                        "30.06.2024 Tplimite:  wPagVac# 0 FRT:diasAno: 365"}));
}

TEST(CalcAntiguedad, WholeYears) {
  struct Case {
    double years;
    std::int32_t whole;
  };
  const Case kCases[] = {{4.4986, 4}, {0.99, 0}, {0, 0}, {12, 12}};
  for (const Case& c : kCases) EXPECT_EQ(CalcAntiguedad(c.years, false).w_TAnt, c.whole);
  EXPECT_EQ(CalcAntiguedad(4.5, true).trace, (TraceLines{" w_TAnt# 4"}));
}

TEST(VerificarEMR, DaysOfEarlierEmploymentsBeforeTheHireDate) {
  const std::int32_t hire = Day(2020, 1, 1);
  auto job = [](std::int32_t from, std::int32_t to) {
    EmrRecord r;
    r.F_ANTIGUEDAD = from;
    r.F_RETIRO = to;
    return r;
  };
  struct Case {
    const char* name;
    const char* tipcldemr;
    const char* suma_dia;
    std::vector<EmrRecord> rows;
    double days;
    std::size_t used;  // rows added before the count ended
  };
  const Case kCases[] = {
      {"none", " ", "", {}, 0, 0},
      {"one", " ", "", {job(Day(2015, 1, 1), Day(2015, 1, 31))}, 30, 1},
      {"extra day", " ", "S ", {job(Day(2015, 1, 1), Day(2015, 1, 31))}, 31, 1},
      {"commercial", "C", "", {job(Day(2015, 1, 1), Day(2015, 3, 1))}, 60, 1},
      // The rows come by start date: the first on or after the hire date ends the count.
      {"stops at the current one",
       " ",
       "",
       {job(Day(2015, 1, 1), Day(2015, 1, 11)), job(hire, Day(2021, 1, 1)),
        job(Day(2016, 1, 1), Day(2016, 1, 11))},
       10,
       1},
  };
  for (const Case& c : kCases) {
    DiasEMR count(0, hire, c.tipcldemr, c.suma_dia);
    std::size_t used = 0;
    for (const EmrRecord& row : c.rows) {
      if (!count.Add(row)) break;
      ++used;
    }
    EXPECT_EQ(count.DiasRetiros(), c.days) << c.name;
    EXPECT_EQ(used, c.used) << c.name;
  }
  // The count goes on from the days it starts with.
  DiasEMR more(5, hire, " ", "");
  EXPECT_TRUE(more.Add(job(Day(2015, 1, 1), Day(2015, 1, 3))));
  EXPECT_EQ(more.DiasRetiros(), 7);
}

}  // namespace
}  // namespace tavir
