#include "methods/calc_antes_despues.h"

#include "methods/day_counts.h"
#include "outside/base/decimal.h"
#include "outside/payroll/payroll_rules.h"
#include "state/trace_labels.h"

namespace tavir {
namespace {

// One of the two windows around the salary change: its parameters and the labels of its trace.
struct SideText {
  const char* key_corte;
  const char* key_dias;
  const char* key_div;
  const char* label_dias;
  const char* label_corte;
  const char* label_div;
  const char* label_window;
  const char* label_valor;
  const char* label_diario;
};

const SideText& TextOf(Side side) {
  static const SideText kBefore{
      "Frt:FCorteAntes",    "Frt:DiasAntes",        "Frt:DivAntes",
      trace::kFrtDiasAntes, trace::kFrtFCorteAntes, trace::kFrtDivAntes,
      trace::kParaAntes,    trace::kValorAntesSum,  trace::kValorAntesDaily};
  static const SideText kAfter{
      "Frt:FCorteDespues",    "Frt:DiasDespues",        "Frt:DivDespues",
      trace::kFrtDiasDespues, trace::kFrtFCorteDespues, trace::kFrtDivDespues,
      trace::kParaDespues,    trace::kValorDespues,     trace::kValorDespuesDaily};
  return side == Side::kBefore ? kBefore : kAfter;
}

std::string Parameters(const SideText& t, const OtherBaseWindow& w) {
  return t.label_dias + TraceInt(w.dias) + t.label_corte + TraceDate(w.corte) + t.label_div +
         TraceReal(w.divisor);
}

std::string Dates(const OtherBaseWindow& w) {
  return trace::kFechaInicial + TraceDate(w.FchIni) + trace::kFechaFinal + TraceDate(w.FchFin);
}

}  // namespace

OtherBaseWindow CalcOtherBaseWindow(const ConceptParams& params, Side side,
                                    const OtherBaseInput& in) {
  const SideText& t = TextOf(side);
  OtherBaseWindow w;
  w.corte = ParseWhole(params.Get(t.key_corte));
  w.dias = ParseWhole(params.Get(t.key_dias));
  w.divisor = ParseReal(params.Get(t.key_div));
  if (in.debug) {
    // The window before also says the days after the change and the days per period.
    w.trace.push_back(Parameters(t, w) + (side == Side::kBefore
                                              ? trace::kDiasDespues + TraceReal(in.w_DD) +
                                                    trace::kDiasPer + TraceReal(in.DIASPER)
                                              : ""));
  }
  if (w.corte <= 0) w.corte = side == Side::kBefore ? in.cambio - 1 : in.cambio + 1;
  if (w.dias <= 0) w.dias = 30;
  if (!(w.divisor > 0)) w.divisor = 30.0;
  if (in.debug) w.trace.push_back(Parameters(t, w));

  // The window ends on the cut-off day and starts that many days before it, never before hiring.
  w.FchFin = w.corte;
  w.FchIni = static_cast<double>(w.corte) - w.dias;
  if (IsCommercialCalendar(in.tipcld)) {
    w.FchIni = PayrollRules::O_FCHCOMERCIAL(w.corte, w.dias, "-");
  }
  if (w.FchIni < in.hire) w.FchIni = in.hire;
  if (in.debug) w.trace.push_back(t.label_window + Dates(w));
  return w;
}

OtherBaseDaily CalcOtherBaseDaily(const OtherBaseWindow& window, Side side, double sum,
                                  const OtherBaseInput& in) {
  const SideText& t = TextOf(side);
  OtherBaseDaily d;
  double valor = sum;
  if (in.debug) d.trace.push_back(t.label_valor + TraceReal(valor) + Dates(window));
  // Two separate steps, each result stored: the amount per period, then per day.
  valor = SafeDivide(valor, window.divisor) * in.DIASPER;
  valor = SafeDivide(valor, in.DIASPER);
  if (in.debug) {
    d.trace.push_back(t.label_diario + TraceReal(valor) + t.label_div + TraceReal(window.divisor) +
                      trace::kDiasPer + TraceReal(in.DIASPER));
  }
  d.valor = valor;
  return d;
}

OtherBase CalcAntesDespues(double antes, double despues, double factor, double total,
                           const OtherBaseInput& in) {
  OtherBase o;
  o.ValorObase = (despues - antes) * in.w_DD * factor;
  if (in.debug) {
    o.trace.push_back(trace::kValorObase + TraceReal(o.ValorObase) + trace::kValorDespues +
                      TraceReal(despues) + trace::kValorAntes + TraceReal(antes) +
                      trace::kDiasDespues + TraceReal(in.w_DD) + trace::kRtrVlrTtlCpt +
                      TraceReal(total));
  }
  // The other base never deducts: a lower value after the change adds nothing.
  if (!(o.ValorObase > 0)) o.ValorObase = 0;
  o.VLRTTLCPT = total + o.ValorObase;
  if (in.debug) o.trace.push_back(trace::kRtrVlrTtlCpt + TraceReal(o.VLRTTLCPT));
  return o;
}

}  // namespace tavir
