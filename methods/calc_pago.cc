/*
 * Sets the span of days whose payments count, then packs the sums the caller read over it.
 * CalcPagoWindow returns early when the paid group is blank, leaving the dates at 0, so paid()
 * must be asked before they are used. CalcPago alters no figure; it copies the sums and, with
 * debug on, traces them.
 */
#include "methods/calc_pago.h"

#include "methods/day_counts.h"
#include "outside/base/decimal.h"
#include "outside/payroll/payroll_rules.h"
#include "state/trace_labels.h"

namespace tavir {

PagoWindow CalcPagoWindow(const ConceptParams& params, std::string_view tipcld, std::int32_t cambio,
                          std::int32_t hire, const RptRecord& rpt, bool debug) {
  PagoWindow w;
  w.AGRPAGO = Fixed(params.Get("Frt:AgrPago"), 4);
  if (!w.paid()) return w;
  w.DIASPAGO = ParseWhole(params.Get("Frt:DiasPago"));
  if (w.DIASPAGO <= 0) w.DIASPAGO = 30;
  w.FFINPAGO = ParseWhole(params.Get("Frt:FFinPago"));
  w.FPAGOCPR = Cut(params.Get("Frt:FPagoCpr"), 4);
  if (w.FFINPAGO <= 0) w.FFINPAGO = cambio;

  // A window of exactly DIASPAGO days, both ends counted.
  w.FchFin = w.FFINPAGO;
  // With the end on day 100 and 30 days, the start is day 71, and 71 to 100 is 30 days.
  w.FchIni = static_cast<double>(w.FFINPAGO) - w.DIASPAGO + 1;
  if (IsCommercialCalendar(tipcld)) {
    w.FchIni = PayrollRules::O_FCHCOMERCIAL(w.FFINPAGO, w.DIASPAGO, "-");
  }
  if (debug) {
    // Traced before the two adjustments below, so the start shown is the one counted from
    // DIASPAGO.
    w.trace.push_back(trace::kFIni + TraceDate(w.FchIni) + trace::kFrtFPagoCpr + w.FPAGOCPR +
                      trace::kRptFchIni + TraceDate(rpt.FCHINI) + trace::kRptFchFnl +
                      TraceDate(rpt.FCHFNL) + trace::kEmpFAntiguedad + TraceDate(hire));
  }
  // With S the report's range replaces both ends, whatever was computed above. The hire limit
  // comes after this so that it holds for either window.
  if (Upper(RTrim(w.FPAGOCPR)) == "S") {
    w.FchFin = rpt.FCHFNL;
    w.FchIni = rpt.FCHINI;
  }
  if (w.FchIni < hire) w.FchIni = hire;
  return w;
}

Pago CalcPago(const PagoWindow& window, double hours, double value, std::string_view concepto,
              bool debug) {
  Pago p;
  p.PagoHoras = hours;
  p.PagoValor = value;
  if (debug) {
    p.trace.push_back(trace::kPagoValor + TraceReal(value) + trace::kPagoEnHoras +
                      TraceReal(hours) + trace::kFechaInicial + TraceDate(window.FchIni) +
                      trace::kFechaFinal + TraceDate(window.FchFin) + trace::kFrtAgrPago +
                      window.AGRPAGO + trace::kRtrConcepto + std::string(concepto) +
                      trace::kRtrVlrPgdCpt + TraceReal(value) + trace::kRtrHorPgdCpt +
                      TraceReal(hours) + trace::kFrtFPagoCpr + window.FPAGOCPR);
  }
  return p;
}

}  // namespace tavir
