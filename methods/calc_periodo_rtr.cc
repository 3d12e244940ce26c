/*
 * Settles the dates a retroactive value covers, then splits a window at the salary change into day
 * counts. CalcPeriodoRtr uses the change date for its trace only; ContarDiasRtr does the split on
 * dates passed as arguments, so a caller can replace the window between the two calls.
 */
#include "methods/calc_periodo_rtr.h"

#include "methods/day_counts.h"
#include "outside/base/decimal.h"
#include "state/trace_labels.h"

namespace tavir {

bool IsVacationType(std::string_view tprtr) {
  const std::string code = Upper(RTrim(tprtr));
  return code == "V" || code == "VU" || code == "VN" || code == "BV";
}

bool RetroWindow::from_history() const { return Upper(RTrim(VERFECHVA)) == "S"; }

RetroWindow CalcPeriodoRtr(const ConceptParams& params, std::string_view tprtr,
                           const RptRecord& rpt, std::int32_t cambio, bool debug) {
  RetroWindow w;
  w.VERFECHVA = Cut(params.Get("Frt:VerFecHVA"), 4);
  w.FFINRTR = ParseWhole(params.Get("Frt:FFinRtr"));
  // Each end falls back on its own, so a configured last day can be paired with the report's first
  // day.
  if (w.FFINRTR <= 0) w.FFINRTR = rpt.FCHFNL;
  w.FINIRTR = ParseWhole(params.Get("Frt:FIniRtr"));
  if (w.FINIRTR <= 0) w.FINIRTR = rpt.FCHINI;
  w.FchIni = w.FINIRTR;
  w.FchFin = w.FFINRTR;
  if (debug) {
    w.trace.push_back(trace::kFechaInicial + TraceDate(w.FchIni) + trace::kFechaFinal +
                      TraceDate(w.FchFin) + trace::kFechaCambio + TraceDate(cambio) +
                      trace::kFrtTpRtr + std::string(tprtr) + trace::kFrtVerFecHVA + w.VERFECHVA);
  }
  w.vacation = IsVacationType(tprtr);
  if (w.vacation) {
    w.VALFVAC = Cut(params.Get("Frt:ValFVac"), 4);
    w.VERFSALR = Cut(params.Get("Frt:VerFSalR"), 4);
  }
  return w;
}

RetroDays ContarDiasRtr(double ini_day, double fin_day, std::int32_t cambio,
                        std::string_view tipcld, bool debug) {
  RetroDays d;
  const std::int32_t ini = TruncateToInt(ini_day), fin = TruncateToInt(fin_day);
  if (IsCommercialCalendar(tipcld)) {
    d.w_DA = CommercialDifference(ini, cambio);
    // The change day counts as a day after, hence the + 1 here only: from the 1st to the 30th with
    // a change on the 16th, 15 days fall before and 14 + 1 = 15 after.
    d.w_DD = CommercialDifference(cambio, fin) + 1;
  } else {
    d.w_DA = static_cast<double>(cambio) - ini;
    d.w_DD = static_cast<double>(fin) - cambio + 1;
  }
  if (debug) {
    d.trace.push_back(trace::kDiasDespues + TraceReal(d.w_DD) + trace::kDiasAntes +
                      TraceReal(d.w_DA) + trace::kFechaInicial + TraceDate(ini_day) +
                      trace::kFechaFinal + TraceDate(fin_day) + trace::kFechaCambio +
                      TraceDate(cambio));
  }
  return d;
}

}  // namespace tavir
