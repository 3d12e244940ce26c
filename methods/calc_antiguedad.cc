#include "methods/calc_antiguedad.h"

#include "methods/day_counts.h"
#include "methods/verificar_emr.h"
#include "outside/base/decimal.h"
#include "state/concept_param.h"
#include "state/run_reads.h"
#include "state/trace_log.h"

namespace tavir {

void CalcAntiguedad(RunState& rs, App& app) {
  FrtRecord& f = rs.FRT;
  WorkVars& w = rs.W;
  const EmpRecord& emp = app.t.EMP.rec;
  w.w_TAnt = 0;
  f.FCTINT = ParseReal(ConceptParam(rs, app, "FRT:FctInt"));
  if (!(f.FCTINT > 0)) f.FCTINT = 100;
  f.TABLAANTG = Cut(ConceptParam(rs, app, "FRT:TablaAntg"), 4);
  if (IsBlank(f.TABLAANTG)) return;
  f.TIPO_CTL = Cut(ConceptParam(rs, app, "FRT:Tipo_ctl"), 4);
  w.FchAntig = emp.F_ANTIGUEDAD;
  w.FchCumpl = emp.F_ANTIGUEDAD;
  w.FIniAntig = f.FINIRTR;
  w.FFinAntig = f.FFINRTR;
  f.DIASANO = ParseDivided(ConceptParam(rs, app, "FRT:DiasAno"), 2);
  if (!(f.DIASANO > 0)) f.DIASANO = 365;
  if (f.DEBUG) {
    WriteTrace(app, " Buscar Antiguedad del " + TraceDate(w.FIniAntig) + " al " +
                        TraceDate(f.FFINRTR) + " Dias Ano " + TraceReal(f.DIASANO) +
                        " Tabla Antiguedad " + " Antiguedad Vigente " +
                        TraceDate(emp.F_ANTIGUEDAD));
  }
  w.DiasRetiros = 0;
  f.VEREMR = Cut(ConceptParam(rs, app, "FRT:VerEMR"), 4);
  if (SameText(f.VEREMR, "S")) VerificarEMR(rs, app);
  if (f.DEBUG) {
    WriteTrace(app, " Dias Trabajados por Multiples Retiros " + TraceReal(w.DiasRetiros) +
                        " FRT:VerEMR " + RTrim(f.VEREMR));
  }
  const std::int32_t dias = TruncateToInt(w.DiasRetiros);
  if (IsCommercialCalendar(f.TIPCLD)) {
    w.FchAntig = PayrollRules::O_FCHCOMERCIAL(TruncateToInt(w.FchAntig), dias, "-");
    w.FchCumpl = PayrollRules::O_FCHCOMERCIAL(TruncateToInt(w.FchCumpl), dias, "-");
  } else {
    w.FchAntig -= w.DiasRetiros;
    w.FchCumpl -= w.DiasRetiros;
  }
  f.TPLIMITE = Cut(ConceptParam(rs, app, "FRT:Tplimite"), 4);
  if (f.DEBUG) {
    WriteTrace(app, " Dias de Antiguedad del " + TraceDate(w.FchAntig) + " al " +
                        TraceDate(f.FFINRTR) + " Cumplimiento " + TraceDate(w.FchCumpl) +
                        " Tabla ant: " + f.TABLAANTG + " Tipo_ctl: " + f.TIPO_CTL +
                        " F_FINAL: " + TraceDate(f.FFINRTR) + " F_ini$: " + TraceDate(w.FIniAntig) +
                        " F_Fin$: " + TraceDate(w.FFinAntig) + " Tplimite: " + f.TPLIMITE +
                        " wPagVac# " + TraceInt(w.wPagVac) +
                        " FRT:diasAno: " + TraceReal(f.DIASANO));
  }
  const double result = ValueOrStop(app.rules.O_TBTAG(
      RTrim(f.TABLAANTG), RTrim(f.TIPO_CTL), f.FFINRTR, TruncateToInt(w.FchAntig),
      TruncateToInt(w.FchCumpl), TruncateToInt(w.FIniAntig), TruncateToInt(w.FFinAntig), f.TPLIMITE,
      w.wPagVac & 0xFF, f.DIASANO, f.DEBUG));
  w.w_TAnt = TruncateToInt(result);
  if (f.DEBUG) WriteTrace(app, " w_TAnt# " + TraceInt(w.w_TAnt));
}

}  // namespace tavir
