#include "methods/calc_valor_rtr.h"

#include <cctype>
#include <string_view>

#include "methods/calc_antes_despues.h"
#include "methods/calc_antiguedad.h"
#include "outside/base/decimal.h"
#include "state/concept_param.h"
#include "state/trace_log.h"

namespace tavir {
namespace {

void ReadFactors(RunState& rs, App& app) {
  FrtRecord& f = rs.FRT;
  f.FACTORPGD = ParseDivided(ConceptParam(rs, app, "Frt:FactorPgd"), 2);
  if (!(f.FACTORPGD > 0)) f.FACTORPGD = 1;
  f.FACTOR = ParseDivided(ConceptParam(rs, app, "Frt:Factor"), 3);
  if (!(f.FACTOR > 0)) f.FACTOR = rs.RTR.FCTBSC;
  if (!(f.FACTOR > 0)) f.FACTOR = 1;
  f.FACTDIASPAG = ParseDivided(ConceptParam(rs, app, "Frt:FactDiasPag"), 2);
  f.FACTDIASPER = ParseDivided(ConceptParam(rs, app, "Frt:FactDiasPer"), 2);
}

void TraceTotalPV(RunState& rs, App& app) {
  if (!rs.FRT.DEBUG) return;
  WriteTrace(app, " VALOR ACTUAL " + TraceReal(rs.RTR.VLRTTLCPT) + " SALARIO DIA ACTUAL " +
                      TraceReal(rs.W.SlrDiaAct) + " VALOR PAGADO " + TraceReal(rs.RTR.VLRPGDCPT) +
                      " SALARIO DIA ANTER  " + TraceReal(rs.W.SlrDiaAnt) + " Frt:Factor " +
                      TraceReal(rs.FRT.FACTOR));
}

// Percentage of the seniority row, 0 when no row applies.
double SeniorityPercent(RunState& rs, App& app) {
  CalcAntiguedad(rs, app);
  if (rs.W.w_TAnt <= 0) app.t.TAG.rec.PORCENTAJE = 0;
  return app.t.TAG.rec.PORCENTAJE;
}

// The figures every type code's formula takes, read once per concept.
struct Figures {
  RunState& rs;
  App& app;
  RtrRecord& r;
  WorkVars& w;
  double ant, act;   // daily salary before and after the change
  double hd;         // hours per day of the payroll type
  double f;          // the factor in force
  double da, dd;     // days before and after the change
  double pag, hpag;  // value and hours already paid
};

// "V", "DF": the days before at the old daily salary and the days after at the new one.
void ValueByDays(const Figures& x) {
  x.r.HORANTCPT = x.da * x.hd;
  x.r.HORACTCPT = x.dd * x.hd;
  x.r.VLRTTLCPT = (x.da * x.ant + x.dd * x.act) * x.f;
}

// "VU": the increase over the days after, plus the other base before and after the change.
void ValueIncreaseWithOtherBase(const Figures& x) {
  x.r.HORANTCPT = 0;
  x.r.HORACTCPT = x.dd * x.hd;
  x.r.VLRTTLCPT = (x.act - x.ant) * x.dd * x.f;
  CalcAntesDespues(x.rs, x.app);
}

// "VN": as "V", with the paid value recomputed from the paid hours at the old salary.
void ValueByDaysLessPaidHours(const Figures& x) {
  RtrRecord& r = x.r;
  r.HORANTCPT = x.da * x.hd;
  r.HORACTCPT = x.dd * x.hd;
  r.HORPGDCPT = x.w.PagoHoras;
  r.VLRPGDCPT = r.HORPGDCPT * r.SLRANT * x.f;
  r.VLRTTLCPT = (x.da * x.ant + x.dd * x.act) * x.f;
  if (x.rs.FRT.DEBUG) {
    WriteTrace(x.app, " Valor Total " + TraceReal(r.VLRTTLCPT) + " w_DA$ " + TraceReal(x.w.w_DA) +
                          " Rtr:HorAntCpt " + TraceReal(r.HORANTCPT) + " w_DD$ " +
                          TraceReal(x.w.w_DD) + " rtr:HorActCpt " + TraceReal(r.HORACTCPT) +
                          " rtr:SlrAct " + TraceReal(r.SLRACT) + " SlrDiaAct$ " +
                          TraceReal(x.w.SlrDiaAct) + " Valor Pagado " + TraceReal(r.VLRPGDCPT) +
                          " Horas pagadas " + TraceReal(r.HORPGDCPT) + " Frt:Factor " +
                          TraceReal(x.rs.FRT.FACTOR) + " rtr:SlrAnt " + TraceReal(r.SLRANT));
  }
}

// "H": the daily increase, with the paid-days factor as the hours shown.
void ValueDailyIncrease(const Figures& x) {
  x.r.HORANTCPT = 0;
  x.r.HORACTCPT = x.rs.FRT.FACTDIASPAG;
  x.r.VLRTTLCPT = (x.act - x.ant) * x.f;
}

// "P": the paid value grown by the paid-value factor.
void ValuePaidGrown(const Figures& x) {
  x.r.HORANTCPT = 0;
  x.r.HORACTCPT = x.rs.FRT.FACTORPGD;
  x.r.VLRTTLCPT = x.pag * x.rs.FRT.FACTORPGD + x.pag;
}

// "T": the seniority percentage of the days' value, times the interest factor.
void ValueSeniority(const Figures& x) {
  const double pct = SeniorityPercent(x.rs, x.app);
  x.r.HORANTCPT = x.da * x.hd;
  x.r.HORACTCPT = x.dd * x.hd;
  x.r.VLRTTLCPT = pct / 100 * (x.da * x.ant + x.dd * x.act) * x.rs.FRT.FCTINT / 100 * x.f;
}

// "TN": the seniority percentage of the increase over all the window's days.
void ValueSeniorityIncrease(const Figures& x) {
  const double pct = SeniorityPercent(x.rs, x.app);
  x.r.HORANTCPT = 0;
  x.r.HORACTCPT = pct / 100;
  x.r.VLRPGDCPT = 0;
  x.r.VLRTTLCPT = pct / 100 * (x.act - x.ant) * (x.da + x.dd) * x.rs.FRT.FCTINT / 100 * x.f;
}

// "DS": the increase over all the window's days; nothing counts as paid.
void ValueIncreaseAllDays(const Figures& x) {
  x.r.HORANTCPT = x.da * x.hd;
  x.r.HORACTCPT = x.dd * x.hd;
  x.r.VLRPGDCPT = 0;
  x.r.VLRTTLCPT = (x.act - x.ant) * (x.da + x.dd) * x.f;
}

// "DD": the increase over the days before the change only.
void ValueIncreaseDaysBefore(const Figures& x) {
  x.r.HORANTCPT = x.da * x.hd;
  x.r.HORACTCPT = 0;
  x.r.VLRPGDCPT = 0;
  x.r.VLRTTLCPT = (x.act - x.ant) * x.da * x.f;
}

// "HE": a tenth of the paid value.
void ValuePaidTenth(const Figures& x) {
  x.r.HORANTCPT = 0;
  x.r.HORACTCPT = 0;
  x.r.VLRTTLCPT = x.pag * x.f / 10;
}

// "PV": the paid value raised in the ratio of the new to the old daily salary.
void ValuePaidRaised(const Figures& x) {
  x.r.HORANTCPT = 0;
  x.r.HORACTCPT = 0;
  // A daily salary before of 0 gives 0 rather than an infinite ratio.
  x.r.VLRTTLCPT = SafeDivide(x.act * x.pag, x.ant) * x.f;
  TraceTotalPV(x.rs, x.app);
}

// "BV": the paid value per paid day over the days after the change, raised as "PV".
void ValuePaidPerDayRaised(const Figures& x) {
  RtrRecord& r = x.r;
  x.w.TotalPago = x.pag;
  // Paid value per paid day (hours paid over hours per day), times the days after the change.
  const double paid_days = SafeDivide(x.hpag, x.hd);
  r.VLRPGDCPT = SafeDivide(x.pag, paid_days) * x.dd * x.f;
  if (x.rs.FRT.DEBUG) {
    WriteTrace(x.app, " Valor pagado actual " + TraceReal(r.VLRPGDCPT) + " total pago " +
                          TraceReal(x.w.TotalPago) + " horas total pagadas " +
                          TraceReal(r.HORPGDCPT) + " w_DD$ " + TraceReal(x.w.w_DD) +
                          " TNM:Hrs_Dia " + TraceReal(x.hd) + " rtr:HorPgdCpt " +
                          TraceReal(r.HORPGDCPT));
  }
  r.VLRTTLCPT = SafeDivide(x.act * r.VLRPGDCPT, x.ant) * x.f;
  TraceTotalPV(x.rs, x.app);
}

// "CW": the increase over the days after the change; nothing counts as paid.
void ValueIncreaseDaysAfter(const Figures& x) {
  x.r.HORANTCPT = 0;
  x.r.HORACTCPT = x.dd * x.hd;
  x.r.VLRPGDCPT = 0;
  x.r.VLRTTLCPT = x.dd * (x.act - x.ant) * x.f;
}

// Any other code: the paid days at the new daily salary, with a trace line that names the code.
void ValueOfUnlistedCode(const Figures& x) {
  RtrRecord& r = x.r;
  r.HORANTCPT = 0;
  r.HORACTCPT = x.hpag;
  r.VLRTTLCPT = SafeDivide(x.hpag, x.hd) * x.act * x.f;
  if (x.rs.FRT.DEBUG) {
    WriteTrace(x.app, " rtr:HorPgdCpt " + TraceReal(r.HORPGDCPT) + " TNM:Hrs_Dia " +
                          TraceReal(x.hd) + " Slr_Act_Dia " + TraceReal(x.w.SlrDiaAct) +
                          " Frt:Factor " + TraceReal(x.rs.FRT.FACTOR) + " Rtr:VlrTtlCpt " +
                          TraceReal(r.VLRTTLCPT) + " Frt:TpRtr - No esta en la lista " +
                          x.rs.FRT.TPRTR);
  }
}

struct TypeRule {
  std::string_view code;
  void (*value)(const Figures&);
  // The formula's total in symbols, for explanations: DA, DD days before and after, Ant, Act
  // daily salaries, F factor, Pagado and HorasPag paid value and hours, Hrs_Dia, Pct seniority
  // percentage, Int Frt:FctInt, FPgd Frt:FactorPgd, OB the other base's component.
  std::string_view symbols;
};

// The type codes ("Frt:TpRtr", upper-cased and right-trimmed) and their formulas.
constexpr TypeRule kTypeRules[] = {
    {"V", ValueByDays, "(DA x Ant + DD x Act) x F"},
    {"DF", ValueByDays, "(DA x Ant + DD x Act) x F"},
    {"VU", ValueIncreaseWithOtherBase, "(Act - Ant) x DD x F + OB"},
    {"VN", ValueByDaysLessPaidHours, "(DA x Ant + DD x Act) x F"},
    {"H", ValueDailyIncrease, "(Act - Ant) x F"},
    {"P", ValuePaidGrown, "Pagado x FPgd + Pagado"},
    {"T", ValueSeniority, "Pct / 100 x (DA x Ant + DD x Act) x Int / 100 x F"},
    {"TN", ValueSeniorityIncrease, "Pct / 100 x (Act - Ant) x (DA + DD) x Int / 100 x F"},
    {"DS", ValueIncreaseAllDays, "(Act - Ant) x (DA + DD) x F"},
    {"DD", ValueIncreaseDaysBefore, "(Act - Ant) x DA x F"},
    {"HE", ValuePaidTenth, "Pagado x F / 10"},
    {"PV", ValuePaidRaised, "Act x Pagado / Ant x F"},
    {"BV", ValuePaidPerDayRaised, "Act x (Pagado / (HorasPag / Hrs_Dia) x DD x F) / Ant x F"},
    {"CW", ValueIncreaseDaysAfter, "DD x (Act - Ant) x F"},
};

constexpr TypeRule kUnlistedCode{"", ValueOfUnlistedCode, "HorasPag / Hrs_Dia x Act x F"};

const TypeRule& RuleOf(std::string_view code) {
  for (const TypeRule& rule : kTypeRules) {
    if (rule.code == code) return rule;
  }
  return kUnlistedCode;
}

// The value a formula's symbol stands for, once the formula has run.
double SymbolValue(std::string_view symbol, const Figures& x) {
  if (symbol == "DA") return x.da;
  if (symbol == "DD") return x.dd;
  if (symbol == "Ant") return x.ant;
  if (symbol == "Act") return x.act;
  if (symbol == "F") return x.f;
  if (symbol == "Pagado") return x.pag;
  if (symbol == "HorasPag") return x.hpag;
  if (symbol == "Hrs_Dia") return x.hd;
  if (symbol == "Pct") return x.app.t.TAG.rec.PORCENTAJE;
  if (symbol == "Int") return x.rs.FRT.FCTINT;
  if (symbol == "FPgd") return x.rs.FRT.FACTORPGD;
  if (symbol == "OB") return x.w.ValorObase;
  return 0;
}

// The formula with each symbol replaced by the figure the run used.
std::string FiguresPutIn(std::string_view symbols, const Figures& x) {
  std::string out;
  std::size_t at = 0;
  while (at < symbols.size()) {
    std::size_t end = at;
    while (end < symbols.size() &&
           (std::isalnum(static_cast<unsigned char>(symbols[end])) || symbols[end] == '_')) {
      ++end;
    }
    if (end == at) {
      out += symbols[at++];
      continue;
    }
    const std::string_view word = symbols.substr(at, end - at);
    out += word == "x" || std::isdigit(static_cast<unsigned char>(word[0]))
               ? std::string(word)
               : FormatNumber(SymbolValue(word, x));
    at = end;
  }
  return out;
}

}  // namespace

RetroAnswer CalcValorRtr(RunState& rs, App& app) {
  RtrRecord& r = rs.RTR;
  WorkVars& w = rs.W;
  const std::string code = Upper(RTrim(rs.FRT.TPRTR));
  if ((code == "VN" || code == "BV") && !(r.VLRPGDCPT > 0)) return RetroAnswer::kEndEmployee;

  ReadFactors(rs, app);
  r.FCTBSC = rs.FRT.FACTOR;
  const Figures figures{rs,
                        app,
                        r,
                        w,
                        w.SlrDiaAnt,
                        w.SlrDiaAct,
                        app.t.TNM.rec.Hrs_Dia,
                        rs.FRT.FACTOR,
                        w.w_DA,
                        w.w_DD,
                        r.VLRPGDCPT,
                        r.HORPGDCPT};
  const TypeRule& rule = RuleOf(code);
  rule.value(figures);
  if (app.formula_capture) {
    app.formula_capture->push_back({RTrim(r.CONCEPTO), code, std::string(rule.symbols),
                                    FiguresPutIn(rule.symbols, figures), r.VLRTTLCPT});
  }

  r.VLRTTLCPT = RoundHalfAwayFromZero(r.VLRTTLCPT, 0);
  rs.LOC.HRSRETCPT = RoundHalfAwayFromZero(r.HORANTCPT + r.HORACTCPT, 2);
  r.VLRRETCPT = r.VLRTTLCPT - r.VLRPGDCPT;
  if (rs.FRT.DEBUG) {
    WriteTrace(app, " Valor Total " + TraceReal(r.VLRTTLCPT) + " Valor Pagado " +
                        TraceReal(r.VLRPGDCPT) + " Valor Retrocactivo " + TraceReal(r.VLRRETCPT) +
                        " Frt:Factor " + TraceReal(rs.FRT.FACTOR) + " Frt:TpRtr " + rs.FRT.TPRTR);
  }
  if (!(r.VLRRETCPT > 0)) return RetroAnswer::kSkip;
  if (!(rs.FRT.FACTDIASPER > 0)) rs.FRT.FACTDIASPER = app.t.TNM.rec.Dias_Mes;
  w.FactDias = 1;
  if (rs.FRT.FACTDIASPAG > 0) w.FactDias = SafeDivide(rs.FRT.FACTDIASPAG, rs.FRT.FACTDIASPER);
  r.VLRRETCPT = RoundHalfAwayFromZero(r.VLRRETCPT * w.FactDias, 0);
  return RetroAnswer::kGoOn;
}

}  // namespace tavir
