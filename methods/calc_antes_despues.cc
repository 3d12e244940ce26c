#include "methods/calc_antes_despues.h"

#include "employees/procesar_empleado.h"
#include "methods/day_counts.h"
#include "output/trace_log.h"
#include "outside/decimal.h"

namespace tavir {
namespace {

struct SideWindow {
  std::int32_t* corte;
  std::int32_t* dias;
  double* divisor;
  const char* key_corte;
  const char* key_dias;
  const char* key_div;
  std::int32_t default_corte;
};

}  // namespace

void CalcAntesDespues(RunState& rs, App& app) {
  FrtRecord& f = rs.FRT;
  WorkVars& w = rs.W;
  const EmpRecord& emp = app.t.EMP.rec;
  f.AGROBASE = Cut(ConceptParam(rs, app, "Frt:AgrOBase"), 4);
  if (IsBlank(f.AGROBASE)) return;
  w.DIASPER = SafeDivide(app.t.TNM.rec.Hrs_Per, app.t.TNM.rec.Hrs_Dia);
  const std::int32_t cambio = app.GLO.W_F_CAMBIO;

  auto read_side = [&](const SideWindow& s) {
    *s.corte = ParseWhole(ConceptParam(rs, app, s.key_corte));
    *s.dias = ParseWhole(ConceptParam(rs, app, s.key_dias));
    *s.divisor = ParseReal(ConceptParam(rs, app, s.key_div));
  };
  auto defaults = [&](const SideWindow& s) {
    if (*s.corte <= 0) *s.corte = s.default_corte;
    if (*s.dias <= 0) *s.dias = 30;
    if (!(*s.divisor > 0)) *s.divisor = 30.0;
  };
  // The window ends on the cut-off day and starts that many days before it, never before hiring.
  auto window = [&](const SideWindow& s) {
    w.FchFin = *s.corte;
    w.FchIni = static_cast<double>(*s.corte) - *s.dias;
    if (IsCommercialCalendar(f.TIPCLD))
      w.FchIni = PayrollRules::O_FCHCOMERCIAL(*s.corte, *s.dias, "-");
    if (w.FchIni < emp.F_ANTIGUEDAD) w.FchIni = emp.F_ANTIGUEDAD;
  };
  auto amount = [&] {
    return app.rules.O_SALPRO(RTrim(f.AGROBASE), emp.EMPLEADO, emp.TIPO_NOM, emp.CLASE_NOM,
                              TruncateToInt(w.FchIni), TruncateToInt(w.FchFin), 0);
  };
  auto dates = [&] {
    return " Fecha Inicial " + TraceDate(w.FchIni) + " Fecha Final " + TraceDate(w.FchFin);
  };

  const SideWindow antes{&f.FCORTEANTES,  &f.DIASANTES,   &f.DIVANTES, "Frt:FCorteAntes",
                         "Frt:DiasAntes", "Frt:DivAntes", cambio - 1};
  const SideWindow despues{&f.FCORTEDESPUES,  &f.DIASDESPUES,   &f.DIVDESPUES, "Frt:FCorteDespues",
                           "Frt:DiasDespues", "Frt:DivDespues", cambio + 1};

  read_side(antes);
  if (f.DEBUG) {
    WriteTrace(app, " Frt:DiasAntes " + TraceInt(f.DIASANTES) + " Frt:FCorteAntes " +
                        TraceDate(f.FCORTEANTES) + " Frt:DivAntes " + TraceReal(f.DIVANTES) +
                        " Dias Despues " + TraceReal(w.w_DD) + " DIASPER$ " + TraceReal(w.DIASPER));
  }
  defaults(antes);
  if (f.DEBUG) {
    WriteTrace(app, " Frt:DiasAntes " + TraceInt(f.DIASANTES) + " Frt:FCorteAntes " +
                        TraceDate(f.FCORTEANTES) + " Frt:DivAntes " + TraceReal(f.DIVANTES));
  }
  window(antes);
  if (f.DEBUG) WriteTrace(app, " Para Antes" + dates());
  w.ValorAntes = amount();
  if (f.DEBUG) WriteTrace(app, " Valorantes$ " + TraceReal(w.ValorAntes) + dates());
  // Two separate steps, each result stored: the amount per period, then per day.
  w.ValorAntes = SafeDivide(w.ValorAntes, f.DIVANTES) * w.DIASPER;
  w.ValorAntes = SafeDivide(w.ValorAntes, w.DIASPER);
  if (f.DEBUG) {
    WriteTrace(app, " Valorantes$ en dias" + TraceReal(w.ValorAntes) + " Frt:DivAntes " +
                        TraceReal(f.DIVANTES) + " DIASPER$ " + TraceReal(w.DIASPER));
  }

  auto trace_despues = [&] {
    WriteTrace(app, " Frt:DiasDespues " + TraceInt(f.DIASDESPUES) + " Frt:FCorteDespues " +
                        TraceDate(f.FCORTEDESPUES) + " Frt:DivDespues " + TraceReal(f.DIVDESPUES));
  };
  read_side(despues);
  if (f.DEBUG) trace_despues();
  defaults(despues);
  if (f.DEBUG) trace_despues();
  window(despues);
  if (f.DEBUG) WriteTrace(app, " Para Despues" + dates());
  w.ValorDespues = amount();
  if (f.DEBUG) WriteTrace(app, " ValorDespues$ " + TraceReal(w.ValorDespues) + dates());
  w.ValorDespues = SafeDivide(w.ValorDespues, f.DIVDESPUES) * w.DIASPER;
  w.ValorDespues = SafeDivide(w.ValorDespues, w.DIASPER);
  if (f.DEBUG) {
    WriteTrace(app, " ValorDespues$ en dias" + TraceReal(w.ValorDespues) + " Frt:DivDespues " +
                        TraceReal(f.DIVDESPUES) + " DIASPER$ " + TraceReal(w.DIASPER));
  }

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
