#include "methods/calc_promedio.h"

#include "methods/day_counts.h"
#include "outside/base/decimal.h"
#include "state/concept_param.h"
#include "state/run_reads.h"
#include "state/trace_log.h"

namespace tavir {

void CalcPromedio(RunState& rs, App& app) {
  FrtRecord& f = rs.FRT;
  WorkVars& w = rs.W;
  const EmpRecord& emp = app.t.EMP.rec;
  f.DIASPROMEDIO = ParseWhole(ConceptParam(rs, app, "Frt:Diaspromedio"));
  if (f.DIASPROMEDIO <= 0) f.DIASPROMEDIO = SameCode(f.TIPCLD, "J") ? 360 : 365;
  f.FFINPROMEDIO = ParseWhole(ConceptParam(rs, app, "Frt:FFinPromedio"));
  if (f.FFINPROMEDIO <= 0) f.FFINPROMEDIO = app.GLO.W_F_CAMBIO;

  // The window reaches back the full length: it holds one day more than that length.
  w.FchFin = f.FFINPROMEDIO;
  w.FchIni = static_cast<double>(f.FFINPROMEDIO) - f.DIASPROMEDIO;
  w.divisor = f.DIASPROMEDIO;
  const bool commercial = IsCommercialCalendar(f.TIPCLD);
  if (commercial) w.FchIni = PayrollRules::O_FCHCOMERCIAL(f.FFINPROMEDIO, f.DIASPROMEDIO, "-");
  if (w.FchIni < emp.F_ANTIGUEDAD) {
    w.FchIni = emp.F_ANTIGUEDAD;
    const auto ini = TruncateToInt(w.FchIni), fin = TruncateToInt(w.FchFin);
    w.divisor = commercial ? CommercialDifference(ini, fin) + 1 : w.FchFin - w.FchIni + 1;
  }
  if (f.DEBUG) {
    WriteTrace(app, " Dias Promedio " + TraceInt(f.DIASPROMEDIO) + " Antiguedad " +
                        TraceDate(emp.F_ANTIGUEDAD) + " Fecha Inicial " + TraceDate(w.FchIni) +
                        " divisor " + TraceReal(w.divisor));
  }
  w.Promedio =
      ValueOrStop(app.rules.O_SALPRO(f.AGRPROMEDIO, emp.EMPLEADO, emp.TIPO_NOM, emp.CLASE_NOM,
                                     TruncateToInt(w.FchIni), TruncateToInt(w.FchFin), 0),
                  "ACU");
  auto window = [&] {
    return " Fecha Inicial " + TraceDate(w.FchIni) + " Fecha Final " + TraceDate(w.FchFin) +
           " divisor " + TraceReal(w.divisor);
  };
  if (f.DEBUG) WriteTrace(app, " Promedio " + TraceReal(w.Promedio) + window());
  // A hire date after the window's end leaves no day to divide by: the basis is then 0.
  w.Promedio = w.divisor > 0 ? SafeDivide(w.Promedio, w.divisor) : 0.0;
  if (f.DEBUG) WriteTrace(app, " Promedio Dividido " + TraceReal(w.Promedio) + window());
}

}  // namespace tavir
