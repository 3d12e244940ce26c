// The paid value as a plain function, as tables of cases: no database, no program. The payment
// window (30 days ending on the change, or given, or the report's range; never before the hire
// date; commercial days for the calendar type C) and the paid figures with their trace.
#include <gtest/gtest.h>

#include "methods/calc_pago.h"
#include "outside/base/dates.h"
#include "outside/payroll/payroll_rules.h"

namespace tavir {
namespace {

std::int32_t Day(int y, int m, int d) { return ToDayNumber(y, m, d); }

// Calendar windows count both ends, so the start is the last day less one day fewer than the
// length: 10 days ending 10 June start on 1 June. The commercial case steps back the full 30 days,
// without that one-day correction.
TEST(CalcPago, WindowFromParametersOrDefaults) {
  const std::int32_t cambio = Day(2024, 6, 16), hire = Day(2020, 1, 1);
  // The range differs from the default window at both ends, so a result shows which source it came
  // from.
  RptRecord rpt;
  rpt.FCHINI = Day(2024, 6, 1);
  rpt.FCHFNL = Day(2024, 6, 30);
  struct Case {
    const char* name;
    ConceptParamTable params;
    const char* tipcld;
    std::int32_t hire;
    bool paid;
    // The length and last day as resolved from the parameters. They keep their defaults, 30 and
    // the change, even where the report's range or the hire date sets the actual window.
    std::int32_t dias, ffin;
    std::int32_t ini, fin;
  };
  const Case kCases[] = {
      {"no group", {}, " ", hire, false, 0, 0, 0, 0},
      {"blank group", {{"Frt:AgrPago", "   "}}, " ", hire, false, 0, 0, 0, 0},
      // Exactly 30 days, both ends counted: 18 May to 16 June.
      {"defaults", {{"Frt:AgrPago", "PAG"}}, " ", hire, true, 30, cambio, Day(2024, 5, 18), cambio},
      {"given",
       {{"Frt:AgrPago", "PAG"},
        {"Frt:DiasPago", "10"},
        {"Frt:FFinPago", std::to_string(Day(2024, 6, 10))}},
       " ",
       hire,
       true,
       10,
       Day(2024, 6, 10),
       Day(2024, 6, 1),
       Day(2024, 6, 10)},
      {"report range",
       {{"Frt:AgrPago", "PAG"}, {"Frt:FPagoCpr", "s"}},
       " ",
       hire,
       true,
       30,
       cambio,
       rpt.FCHINI,
       rpt.FCHFNL},
      {"hired inside",
       {{"Frt:AgrPago", "PAG"}},
       " ",
       Day(2024, 6, 1),
       true,
       30,
       cambio,
       Day(2024, 6, 1),
       cambio},
      {"commercial",
       {{"Frt:AgrPago", "PAG"}},
       "C",
       hire,
       true,
       30,
       cambio,
       PayrollRules::O_FCHCOMERCIAL(cambio, 30, "-"),
       cambio},
  };
  for (const Case& c : kCases) {
    const PagoWindow w = CalcPagoWindow(c.params, c.tipcld, cambio, c.hire, rpt, false);
    EXPECT_EQ(w.paid(), c.paid) << c.name;
    // Checked before unpaid cases are skipped, so a missing or blank group must also come back
    // padded to width.
    EXPECT_EQ(w.AGRPAGO.size(), 4u) << c.name << ": the group is 4 wide";
    // The zero dates in the unpaid rows only fill the columns and are never compared.
    if (!c.paid) continue;
    EXPECT_EQ(w.DIASPAGO, c.dias) << c.name;
    EXPECT_EQ(w.FFINPAGO, c.ffin) << c.name;
    EXPECT_EQ(w.FchIni, c.ini) << c.name;
    EXPECT_EQ(w.FchFin, c.fin) << c.name;
  }
}

TEST(CalcPago, FiguresAndTrace) {
  RptRecord rpt;
  rpt.FCHINI = Day(2024, 6, 1);
  rpt.FCHFNL = Day(2024, 6, 30);
  const PagoWindow w = CalcPagoWindow(ConceptParamTable{{"Frt:AgrPago", "PAG"}}, " ",
                                      Day(2024, 6, 16), Day(2020, 1, 1), rpt, true);
  // With no Frt:FPagoCpr given, its empty value leaves two blanks in a row. The report's dates are
  // traced even though the window does not use them.
  EXPECT_EQ(w.trace,
            (TraceLines{" f_ini$ 18.05.2024 Frt:FPagoCpr  Rpt:FchIni 01.06.2024 Rpt:FchFnl "
                        "30.06.2024 emp:f_antiguedad 01.01.2020"}));
  // Hours come before the value; both are plain numbers, so swapped arguments would still compile.
  const Pago p = CalcPago(w, 100, 1500, "R100", true);
  EXPECT_EQ(p.PagoHoras, 100);
  EXPECT_EQ(p.PagoValor, 1500);
  // The two blanks after PAG are the group's padding and the separator.
  EXPECT_EQ(p.trace,
            (TraceLines{" Pago Valor 1500 Pago en Horas 100 Fecha Inicial 18.05.2024 Fecha "
                        "Final 16.06.2024 Frt:AgrPago PAG  Rtr:Concepto R100 Rtr:VlrPgdCpt "
                        "1500 rtr:HorPgdCpt 100 Frt:FPagoCpr "}));
}

}  // namespace
}  // namespace tavir
