/*
 * Fixes the averaging window and its divisor first, then divides the sum paid over that window by
 * the divisor. The divisor travels inside the window, so CalcPromedio needs no calendar type or
 * hire date, and the sum passed to it must cover the same FchIni to FchFin.
 */
#include "methods/calc_promedio.h"

#include "methods/day_counts.h"
#include "outside/base/decimal.h"
#include "outside/base/text.h"
#include "outside/payroll/payroll_rules.h"
#include "state/trace_labels.h"

namespace tavir {
namespace {

std::string WindowText(const PromedioWindow& w) {
  return trace::kFechaInicial + TraceDate(w.FchIni) + trace::kFechaFinal + TraceDate(w.FchFin) +
         trace::kDivisor + TraceReal(w.divisor);
}

}  // namespace

PromedioWindow CalcPromedioWindow(const ConceptParams& params, std::string_view tipcld,
                                  std::int32_t cambio, std::int32_t hire, bool debug) {
  PromedioWindow w;
  w.DIASPROMEDIO = ParseWhole(params.Get("Frt:Diaspromedio"));
  if (w.DIASPROMEDIO <= 0) w.DIASPROMEDIO = SameCode(tipcld, "J") ? 360 : 365;
  w.FFINPROMEDIO = ParseWhole(params.Get("Frt:FFinPromedio"));
  if (w.FFINPROMEDIO <= 0) w.FFINPROMEDIO = cambio;

  // The window reaches back the full length: it holds one day more than that length.
  w.FchFin = w.FFINPROMEDIO;
  w.FchIni = static_cast<double>(w.FFINPROMEDIO) - w.DIASPROMEDIO;
  w.divisor = w.DIASPROMEDIO;
  const bool commercial = IsCommercialCalendar(tipcld);
  // The commercial start replaces the plain subtraction before the hire date is compared, so the
  // cut below works on the final start.
  if (commercial) w.FchIni = PayrollRules::O_FCHCOMERCIAL(w.FFINPROMEDIO, w.DIASPROMEDIO, "-");
  if (w.FchIni < hire) {
    w.FchIni = hire;
    const auto ini = TruncateToInt(w.FchIni), fin = TruncateToInt(w.FchFin);
    // A window cut by the hire date is divided by its real days, both ends counted: hired on day
    // 901 with the end on day 1000, the plain calendar gives 1000 - 901 + 1 = 100. An uncut window
    // keeps DIASPROMEDIO as divisor.
    w.divisor = commercial ? CommercialDifference(ini, fin) + 1 : w.FchFin - w.FchIni + 1;
  }
  if (debug) {
    w.trace.push_back(trace::kDiasPromedio + TraceInt(w.DIASPROMEDIO) + trace::kAntiguedad +
                      TraceDate(hire) + trace::kFechaInicial + TraceDate(w.FchIni) +
                      trace::kDivisor + TraceReal(w.divisor));
  }
  return w;
}

Promedio CalcPromedio(const PromedioWindow& window, double paid, bool debug) {
  Promedio p;
  if (debug) p.trace.push_back(trace::kPromedio + TraceReal(paid) + WindowText(window));
  // A hire date after the window's end leaves no day to divide by: the basis is then 0.
  p.value = window.divisor > 0 ? SafeDivide(paid, window.divisor) : 0.0;
  if (debug) p.trace.push_back(trace::kPromedioDividido + TraceReal(p.value) + WindowText(window));
  return p;
}

}  // namespace tavir
