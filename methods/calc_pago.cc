#include "methods/calc_pago.h"

#include "methods/day_counts.h"
#include "outside/base/decimal.h"
#include "state/concept_param.h"
#include "state/run_reads.h"
#include "state/trace_log.h"

namespace tavir {

void CalcPago(RunState& rs, App& app) {
  FrtRecord& f = rs.FRT;
  WorkVars& w = rs.W;
  const EmpRecord& emp = app.t.EMP.rec;
  w.PagoHoras = w.PagoValor = rs.RTR.HORPGDCPT = rs.RTR.VLRPGDCPT = 0;
  f.AGRPAGO = Fixed(ConceptParam(rs, app, "Frt:AgrPago"), 4);
  if (IsBlank(f.AGRPAGO)) return;
  f.DIASPAGO = ParseWhole(ConceptParam(rs, app, "Frt:DiasPago"));
  if (f.DIASPAGO <= 0) f.DIASPAGO = 30;
  f.FFINPAGO = ParseWhole(ConceptParam(rs, app, "Frt:FFinPago"));
  f.FPAGOCPR = Cut(ConceptParam(rs, app, "Frt:FPagoCpr"), 4);
  if (f.FFINPAGO <= 0) f.FFINPAGO = app.GLO.W_F_CAMBIO;

  // A window of exactly DIASPAGO days, both ends counted.
  w.FchFin = f.FFINPAGO;
  w.FchIni = static_cast<double>(f.FFINPAGO) - f.DIASPAGO + 1;
  if (IsCommercialCalendar(f.TIPCLD)) {
    w.FchIni = PayrollRules::O_FCHCOMERCIAL(f.FFINPAGO, f.DIASPAGO, "-");
  }
  if (f.DEBUG) {
    WriteTrace(app, " f_ini$ " + TraceDate(w.FchIni) + " Frt:FPagoCpr " + f.FPAGOCPR +
                        " Rpt:FchIni " + TraceDate(rs.RPT.FCHINI) + " Rpt:FchFnl " +
                        TraceDate(rs.RPT.FCHFNL) + " emp:f_antiguedad " +
                        TraceDate(emp.F_ANTIGUEDAD));
  }
  if (Upper(RTrim(f.FPAGOCPR)) == "S") {
    w.FchFin = rs.RPT.FCHFNL;
    w.FchIni = rs.RPT.FCHINI;
  }
  if (w.FchIni < emp.F_ANTIGUEDAD) w.FchIni = emp.F_ANTIGUEDAD;
  const auto ini = TruncateToInt(w.FchIni), fin = TruncateToInt(w.FchFin);
  w.PagoHoras = ValueOrStop(
      app.rules.O_SALPRO(f.AGRPAGO, emp.EMPLEADO, emp.TIPO_NOM, emp.CLASE_NOM, ini, fin, 1), "ACU");
  w.PagoValor = ValueOrStop(
      app.rules.O_SALPRO(f.AGRPAGO, emp.EMPLEADO, emp.TIPO_NOM, emp.CLASE_NOM, ini, fin, 0), "ACU");
  rs.RTR.HORPGDCPT = w.PagoHoras;
  rs.RTR.VLRPGDCPT = w.PagoValor;
  if (f.DEBUG) {
    WriteTrace(app, " Pago Valor " + TraceReal(w.PagoValor) + " Pago en Horas " +
                        TraceReal(w.PagoHoras) + " Fecha Inicial " + TraceDate(w.FchIni) +
                        " Fecha Final " + TraceDate(w.FchFin) + " Frt:AgrPago " + f.AGRPAGO +
                        " Rtr:Concepto " + rs.RTR.CONCEPTO + " Rtr:VlrPgdCpt " +
                        TraceReal(rs.RTR.VLRPGDCPT) + " rtr:HorPgdCpt " +
                        TraceReal(rs.RTR.HORPGDCPT) + " Frt:FPagoCpr " + f.FPAGOCPR);
  }
}

}  // namespace tavir
