// Type VU's other base as plain functions, as tables of cases: no database, no program. The
// window on each side of the change (its defaults, the hire date), the daily value of a sum, and
// the component that is added to the total, never taken from it.
#include <gtest/gtest.h>

#include "methods/calc_antes_despues.h"
#include "outside/base/dates.h"

namespace tavir {
namespace {

std::int32_t Day(int y, int m, int d) { return ToDayNumber(y, m, d); }

OtherBaseInput Input() {
  OtherBaseInput in;
  in.cambio = Day(2024, 6, 16);
  in.hire = Day(2020, 1, 1);
  in.tipcld = " ";
  in.w_DD = 15;
  in.DIASPER = 30;
  return in;
}

TEST(CalcAntesDespues, WindowsOnEachSideOfTheChange) {
  struct Case {
    const char* name;
    Side side;
    ConceptParamTable params;
    std::int32_t hire;
    std::int32_t corte, dias;
    double divisor;
    std::int32_t ini;
  };
  const Case kCases[] = {
      {"before, defaults",
       Side::kBefore,
       {},
       Day(2020, 1, 1),
       Day(2024, 6, 15),
       30,
       30,
       Day(2024, 5, 16)},
      {"after, defaults",
       Side::kAfter,
       {},
       Day(2020, 1, 1),
       Day(2024, 6, 17),
       30,
       30,
       Day(2024, 5, 18)},
      {"before, given",
       Side::kBefore,
       {{"Frt:FCorteAntes", std::to_string(Day(2024, 5, 31))},
        {"Frt:DiasAntes", "10"},
        {"Frt:DivAntes", "15"}},
       Day(2020, 1, 1),
       Day(2024, 5, 31),
       10,
       15,
       Day(2024, 5, 21)},
      // The "Despues" keys are the after side's own.
      {"after, given",
       Side::kAfter,
       {{"Frt:DiasDespues", "5"}, {"Frt:DiasAntes", "99"}},
       Day(2020, 1, 1),
       Day(2024, 6, 17),
       5,
       30,
       Day(2024, 6, 12)},
      {"hired inside",
       Side::kBefore,
       {},
       Day(2024, 6, 1),
       Day(2024, 6, 15),
       30,
       30,
       Day(2024, 6, 1)},
  };
  for (const Case& c : kCases) {
    OtherBaseInput in = Input();
    in.hire = c.hire;
    const OtherBaseWindow w = CalcOtherBaseWindow(c.params, c.side, in);
    EXPECT_EQ(w.corte, c.corte) << c.name;
    EXPECT_EQ(w.dias, c.dias) << c.name;
    EXPECT_EQ(w.divisor, c.divisor) << c.name;
    EXPECT_EQ(w.FchFin, c.corte) << c.name;
    EXPECT_EQ(w.FchIni, c.ini) << c.name;
  }
}

TEST(CalcAntesDespues, DailyValuesAndTheComponent) {
  const OtherBaseInput in = Input();
  OtherBaseWindow w;
  w.divisor = 30;
  EXPECT_EQ(CalcOtherBaseDaily(w, Side::kBefore, 900, in).valor, 30);
  w.divisor = 0;  // never so after the defaults; a zero divisor gives 0, not an infinity
  EXPECT_EQ(CalcOtherBaseDaily(w, Side::kBefore, 900, in).valor, 0);
  struct Case {
    double antes, despues, factor, total;
    double ob, with_ob;
  };
  const Case kCases[] = {
      {30, 40, 1, 300, 150, 450},  // (40 - 30) x 15 days x 1
      {30, 40, 2, 300, 300, 600},
      {40, 30, 1, 300, 0, 300},  // a lower value after the change adds nothing
      {30, 30, 1, 300, 0, 300},
  };
  for (const Case& c : kCases) {
    const OtherBase o = CalcAntesDespues(c.antes, c.despues, c.factor, c.total, in);
    EXPECT_EQ(o.ValorObase, c.ob) << c.antes << " " << c.despues;
    EXPECT_EQ(o.VLRTTLCPT, c.with_ob) << c.antes << " " << c.despues;
  }
  OtherBaseInput traced = in;
  traced.debug = true;
  EXPECT_EQ(CalcAntesDespues(30, 40, 1, 300, traced).trace,
            (TraceLines{" ValorObase$ 150 ValorDespues$ 40 ValorAntes$ 30 Dias Despues 15 "
                        "Rtr:VlrTtlCpt 300",
                        " Rtr:VlrTtlCpt 450"}));
}

}  // namespace
}  // namespace tavir
