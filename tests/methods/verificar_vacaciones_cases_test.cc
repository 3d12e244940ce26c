// The vacation span as a plain function, as tables of cases: no database, no program. Which
// vacations touch the retro window, the span they make, the window and change date afterwards,
// and the history's trace lines.
#include <gtest/gtest.h>

#include <vector>

#include "methods/verificar_vacaciones.h"
#include "outside/base/dates.h"

namespace tavir {
namespace {

std::int32_t Day(int y, int m, int d) { return ToDayNumber(y, m, d); }

VacationInput June(const char* verfsalr = "", const char* valfvac = "") {
  VacationInput in;
  in.FINIRTR = Day(2024, 6, 1);
  in.FFINRTR = Day(2024, 6, 30);
  in.FchIni = in.FINIRTR;
  in.FchFin = in.FFINRTR;
  in.cambio = Day(2024, 6, 16);
  in.VERFSALR = verfsalr;
  in.VALFVAC = valfvac;
  return in;
}

TEST(VerificarVacaciones, SpanOfTheVacationsThatTouchTheWindow) {
  struct Case {
    const char* name;
    VacationInput in;
    std::vector<VacationRow> rows;
    double fvac;
    std::int32_t ini, fin, cambio;
  };
  const std::int32_t june1 = Day(2024, 6, 1), june30 = Day(2024, 6, 30);
  const std::int32_t cambio = Day(2024, 6, 16);
  const Case kCases[] = {
      {"none", June(), {}, 0, june1, june30, cambio},
      {"before the window",
       June(),
       {{Day(2024, 5, 1), Day(2024, 5, 20)}},
       0,
       june1,
       june30,
       cambio},
      {"after the window", June(), {{Day(2024, 7, 1), Day(2024, 7, 10)}}, 0, june1, june30, cambio},
      // The return on the window's first day counts: the span ends the day before it.
      {"return on the first day",
       June(),
       {{Day(2024, 5, 20), june1}},
       1,
       Day(2024, 5, 20),
       Day(2024, 5, 31),
       cambio},
      {"inside",
       June(),
       {{Day(2024, 6, 5), Day(2024, 6, 12)}},
       1,
       Day(2024, 6, 5),
       Day(2024, 6, 11),
       cambio},
      // Several: the earliest leave and the last return read.
      {"two",
       June(),
       {{Day(2024, 6, 20), Day(2024, 6, 25)}, {Day(2024, 6, 3), Day(2024, 6, 8)}},
       1,
       Day(2024, 6, 3),
       Day(2024, 6, 7),
       cambio},
      {"left before, counted",
       June(),
       {{Day(2024, 5, 25), Day(2024, 6, 5)}},
       1,
       Day(2024, 5, 25),
       Day(2024, 6, 4),
       cambio},
      {"left before, not counted",
       June("S"),
       {{Day(2024, 5, 25), Day(2024, 6, 5)}},
       0,
       june1,
       june30,
       cambio},
      // Frt:ValFVac S moves a change before the span to its first day; one after it stays.
      {"change moves",
       June("", "s"),
       {{Day(2024, 6, 20), Day(2024, 6, 25)}},
       1,
       Day(2024, 6, 20),
       Day(2024, 6, 24),
       Day(2024, 6, 20)},
      {"change stays",
       June("", "S"),
       {{Day(2024, 6, 5), Day(2024, 6, 12)}},
       1,
       Day(2024, 6, 5),
       Day(2024, 6, 11),
       cambio},
  };
  for (const Case& c : kCases) {
    const VacationSpan s = VerificarVacaciones(c.in, c.rows);
    EXPECT_EQ(s.fvac, c.fvac) << c.name;
    EXPECT_EQ(s.FchIni, c.ini) << c.name;
    EXPECT_EQ(s.FchFin, c.fin) << c.name;
    EXPECT_EQ(s.cambio, c.cambio) << c.name;
    EXPECT_TRUE(s.trace.empty()) << c.name;
  }
}

TEST(VerificarVacaciones, HistoryTracesEachRowAsItComes) {
  VacationInput in = June();
  in.history = true;
  in.debug = true;
  // The span of an earlier concept shows when no row of this one qualifies.
  in.FchSalVac = Day(2024, 1, 2);
  in.FchRegVac = Day(2024, 1, 10);
  VacationScan scan(in);
  scan.Add({Day(2024, 5, 1), Day(2024, 5, 20)});
  EXPECT_EQ(scan.TakeTrace(),
            (TraceLines{" HVA:F_Reg_R 20.05.2024 Frt:FIniRtr 01.06.2024 HVA:F_Sal_R "
                        "01.05.2024 Frt:FFinRtr 30.06.2024"}));
  const VacationSpan s = scan.Finish();
  EXPECT_EQ(s.fvac, 0);
  EXPECT_EQ(s.trace,
            (TraceLines{" fvac$ 0 FchSalVac$ 02.01.2024 FchRegVac$ 09.01.2024 Fecha Cambio "
                        "16.06.2024 Frt:ValFVac "}));
  const VacationQuery q = VacationFilter(true, "E1", true);
  EXPECT_EQ(q.filter, " SELECT * FROM HVA WHERE  HVA.EMPLEADO = 'E1' ORDER BY HVA.ANO");
  EXPECT_EQ(q.trace, (TraceLines{" FILTRADO HVA  SELECT * FROM HVA WHERE  HVA.EMPLEADO = 'E1' "
                                 "ORDER BY HVA.ANO"}));
}

}  // namespace
}  // namespace tavir
