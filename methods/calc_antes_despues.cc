#include "methods/calc_antes_despues.h"

#include "methods/day_counts.h"
#include "outside/base/decimal.h"
#include "state/concept_param.h"
#include "state/run_reads.h"
#include "state/trace_log.h"

namespace tavir {
namespace {

// One of the two windows around the salary change: its parameters, its default cut-off day and
// the labels of its trace lines.
struct Side {
  std::int32_t* corte;
  std::int32_t* dias;
  double* divisor;
  const char* key_corte;
  const char* key_dias;
  const char* key_div;
  std::int32_t default_corte;
  const char* label_dias;    // " Frt:DiasAntes "
  const char* label_corte;   // " Frt:FCorteAntes "
  const char* label_div;     // " Frt:DivAntes "
  const char* label_window;  // " Para Antes"
  const char* label_valor;   // " Valorantes$ "
  const char* label_diario;  // " Valorantes$ en dias"
  bool before;               // the window before also traces the days after and DIASPER$
};

// The daily value of the other-base group over one window.
double DailyValue(RunState& rs, App& app, const Side& s) {
  FrtRecord& f = rs.FRT;
  WorkVars& w = rs.W;
  const EmpRecord& emp = app.t.EMP.rec;
  auto parameters = [&] {
    return s.label_dias + TraceInt(*s.dias) + s.label_corte + TraceDate(*s.corte) + s.label_div +
           TraceReal(*s.divisor);
  };
  auto dates = [&] {
    return " Fecha Inicial " + TraceDate(w.FchIni) + " Fecha Final " + TraceDate(w.FchFin);
  };

  *s.corte = ParseWhole(ConceptParam(rs, app, s.key_corte));
  *s.dias = ParseWhole(ConceptParam(rs, app, s.key_dias));
  *s.divisor = ParseReal(ConceptParam(rs, app, s.key_div));
  if (f.DEBUG) {
    WriteTrace(app, parameters() + (s.before ? " Dias Despues " + TraceReal(w.w_DD) + " DIASPER$ " +
                                                   TraceReal(w.DIASPER)
                                             : ""));
  }
  if (*s.corte <= 0) *s.corte = s.default_corte;
  if (*s.dias <= 0) *s.dias = 30;
  if (!(*s.divisor > 0)) *s.divisor = 30.0;
  if (f.DEBUG) WriteTrace(app, parameters());

  // The window ends on the cut-off day and starts that many days before it, never before hiring.
  w.FchFin = *s.corte;
  w.FchIni = static_cast<double>(*s.corte) - *s.dias;
  if (IsCommercialCalendar(f.TIPCLD)) {
    w.FchIni = PayrollRules::O_FCHCOMERCIAL(*s.corte, *s.dias, "-");
  }
  if (w.FchIni < emp.F_ANTIGUEDAD) w.FchIni = emp.F_ANTIGUEDAD;
  if (f.DEBUG) WriteTrace(app, s.label_window + dates());

  double valor =
      ValueOrStop(app.rules.O_SALPRO(RTrim(f.AGROBASE), emp.EMPLEADO, emp.TIPO_NOM, emp.CLASE_NOM,
                                     TruncateToInt(w.FchIni), TruncateToInt(w.FchFin), 0),
                  "ACU");
  if (f.DEBUG) WriteTrace(app, s.label_valor + TraceReal(valor) + dates());
  // Two separate steps, each result stored: the amount per period, then per day.
  valor = SafeDivide(valor, *s.divisor) * w.DIASPER;
  valor = SafeDivide(valor, w.DIASPER);
  if (f.DEBUG) {
    WriteTrace(app, s.label_diario + TraceReal(valor) + s.label_div + TraceReal(*s.divisor) +
                        " DIASPER$ " + TraceReal(w.DIASPER));
  }
  return valor;
}

}  // namespace

void CalcAntesDespues(RunState& rs, App& app) {
  FrtRecord& f = rs.FRT;
  WorkVars& w = rs.W;
  f.AGROBASE = Cut(ConceptParam(rs, app, "Frt:AgrOBase"), 4);
  if (IsBlank(f.AGROBASE)) return;
  w.DIASPER = SafeDivide(app.t.TNM.rec.Hrs_Per, app.t.TNM.rec.Hrs_Dia);
  const std::int32_t cambio = app.GLO.W_F_CAMBIO;

  const Side antes{&f.FCORTEANTES,
                   &f.DIASANTES,
                   &f.DIVANTES,
                   "Frt:FCorteAntes",
                   "Frt:DiasAntes",
                   "Frt:DivAntes",
                   cambio - 1,
                   " Frt:DiasAntes ",
                   " Frt:FCorteAntes ",
                   " Frt:DivAntes ",
                   " Para Antes",
                   " Valorantes$ ",
                   " Valorantes$ en dias",
                   true};
  const Side despues{&f.FCORTEDESPUES,
                     &f.DIASDESPUES,
                     &f.DIVDESPUES,
                     "Frt:FCorteDespues",
                     "Frt:DiasDespues",
                     "Frt:DivDespues",
                     cambio + 1,
                     " Frt:DiasDespues ",
                     " Frt:FCorteDespues ",
                     " Frt:DivDespues ",
                     " Para Despues",
                     " ValorDespues$ ",
                     " ValorDespues$ en dias",
                     false};
  w.ValorAntes = DailyValue(rs, app, antes);
  w.ValorDespues = DailyValue(rs, app, despues);

  w.ValorObase = (w.ValorDespues - w.ValorAntes) * w.w_DD * f.FACTOR;
  if (f.DEBUG) {
    WriteTrace(app, " ValorObase$ " + TraceReal(w.ValorObase) + " ValorDespues$ " +
                        TraceReal(w.ValorDespues) + " ValorAntes$ " + TraceReal(w.ValorAntes) +
                        " Dias Despues " + TraceReal(w.w_DD) + " Rtr:VlrTtlCpt " +
                        TraceReal(rs.RTR.VLRTTLCPT));
  }
  // The other base never deducts: a lower value after the change adds nothing.
  if (!(w.ValorObase > 0)) w.ValorObase = 0;
  rs.RTR.VLRTTLCPT += w.ValorObase;
  if (f.DEBUG) WriteTrace(app, " Rtr:VlrTtlCpt " + TraceReal(rs.RTR.VLRTTLCPT));
}

}  // namespace tavir
