#include "methods/calc_valor_rtr.h"

#include <cctype>

#include "outside/base/decimal.h"
#include "outside/base/text.h"
#include "state/trace_labels.h"

namespace tavir {
namespace {

// One formula's work: the figures in, the row and its trace out.
struct Work {
  const RetroFigures& x;
  std::string_view tprtr;
  bool debug;
  RetroValue& v;
};

void TraceTotalPV(const Work& k) {
  if (!k.debug) return;
  k.v.trace.push_back(trace::kValorActual + TraceReal(k.v.VLRTTLCPT) + trace::kSalarioDiaActual +
                      TraceReal(k.x.act) + trace::kValorPagadoUpper + TraceReal(k.v.VLRPGDCPT) +
                      trace::kSalarioDiaAnter + TraceReal(k.x.ant) + trace::kFrtFactor +
                      TraceReal(k.x.f));
}

// "V", "DF": the days before at the old daily salary and the days after at the new one.
void ValueByDays(const Work& k) {
  const RetroFigures& x = k.x;
  k.v.HORANTCPT = x.da * x.hd;
  k.v.HORACTCPT = x.dd * x.hd;
  k.v.VLRTTLCPT = (x.da * x.ant + x.dd * x.act) * x.f;
}

// "VU": the increase over the days after; the other base is added to it afterwards.
void ValueIncreaseWithOtherBase(const Work& k) {
  const RetroFigures& x = k.x;
  k.v.HORANTCPT = 0;
  k.v.HORACTCPT = x.dd * x.hd;
  k.v.VLRTTLCPT = (x.act - x.ant) * x.dd * x.f;
}

// "VN": as "V", with the paid value recomputed from the paid hours at the old salary.
void ValueByDaysLessPaidHours(const Work& k) {
  const RetroFigures& x = k.x;
  RetroValue& r = k.v;
  r.HORANTCPT = x.da * x.hd;
  r.HORACTCPT = x.dd * x.hd;
  r.HORPGDCPT = x.PagoHoras;
  r.VLRPGDCPT = r.HORPGDCPT * x.SLRANT * x.f;
  r.VLRTTLCPT = (x.da * x.ant + x.dd * x.act) * x.f;
  if (k.debug) {
    r.trace.push_back(trace::kValorTotal + TraceReal(r.VLRTTLCPT) + trace::kWDA + TraceReal(x.da) +
                      trace::kRtrHorAntCpt + TraceReal(r.HORANTCPT) + trace::kWDD +
                      TraceReal(x.dd) + trace::kRtrHorActCpt + TraceReal(r.HORACTCPT) +
                      trace::kRtrSlrAct + TraceReal(x.SLRACT) + trace::kSlrDiaAct +
                      TraceReal(x.act) + trace::kValorPagado + TraceReal(r.VLRPGDCPT) +
                      trace::kHorasPagadas + TraceReal(r.HORPGDCPT) + trace::kFrtFactor +
                      TraceReal(x.f) + trace::kRtrSlrAnt + TraceReal(x.SLRANT));
  }
}

// "H": the daily increase, with the paid-days factor as the hours shown.
void ValueDailyIncrease(const Work& k) {
  const RetroFigures& x = k.x;
  k.v.HORANTCPT = 0;
  k.v.HORACTCPT = x.FACTDIASPAG;
  k.v.VLRTTLCPT = (x.act - x.ant) * x.f;
}

// "P": the paid value grown by the paid-value factor.
void ValuePaidGrown(const Work& k) {
  const RetroFigures& x = k.x;
  k.v.HORANTCPT = 0;
  k.v.HORACTCPT = x.FACTORPGD;
  k.v.VLRTTLCPT = x.pag * x.FACTORPGD + x.pag;
}

// "T": the seniority percentage of the days' value, times the interest factor.
void ValueSeniority(const Work& k) {
  const RetroFigures& x = k.x;
  k.v.HORANTCPT = x.da * x.hd;
  k.v.HORACTCPT = x.dd * x.hd;
  k.v.VLRTTLCPT = x.pct / 100 * (x.da * x.ant + x.dd * x.act) * x.FCTINT / 100 * x.f;
}

// "TN": the seniority percentage of the increase over all the window's days.
void ValueSeniorityIncrease(const Work& k) {
  const RetroFigures& x = k.x;
  k.v.HORANTCPT = 0;
  k.v.HORACTCPT = x.pct / 100;
  k.v.VLRPGDCPT = 0;
  k.v.VLRTTLCPT = x.pct / 100 * (x.act - x.ant) * (x.da + x.dd) * x.FCTINT / 100 * x.f;
}

// "DS": the increase over all the window's days; nothing counts as paid.
void ValueIncreaseAllDays(const Work& k) {
  const RetroFigures& x = k.x;
  k.v.HORANTCPT = x.da * x.hd;
  k.v.HORACTCPT = x.dd * x.hd;
  k.v.VLRPGDCPT = 0;
  k.v.VLRTTLCPT = (x.act - x.ant) * (x.da + x.dd) * x.f;
}

// "DD": the increase over the days before the change only.
void ValueIncreaseDaysBefore(const Work& k) {
  const RetroFigures& x = k.x;
  k.v.HORANTCPT = x.da * x.hd;
  k.v.HORACTCPT = 0;
  k.v.VLRPGDCPT = 0;
  k.v.VLRTTLCPT = (x.act - x.ant) * x.da * x.f;
}

// "HE": a tenth of the paid value.
void ValuePaidTenth(const Work& k) {
  const RetroFigures& x = k.x;
  k.v.HORANTCPT = 0;
  k.v.HORACTCPT = 0;
  k.v.VLRTTLCPT = x.pag * x.f / 10;
}

// "PV": the paid value raised in the ratio of the new to the old daily salary.
void ValuePaidRaised(const Work& k) {
  const RetroFigures& x = k.x;
  k.v.HORANTCPT = 0;
  k.v.HORACTCPT = 0;
  // A daily salary before of 0 gives 0 rather than an infinite ratio.
  k.v.VLRTTLCPT = SafeDivide(x.act * x.pag, x.ant) * x.f;
  TraceTotalPV(k);
}

// "BV": the paid value per paid day over the days after the change, raised as "PV".
void ValuePaidPerDayRaised(const Work& k) {
  const RetroFigures& x = k.x;
  RetroValue& r = k.v;
  r.TotalPago = x.pag;
  // Paid value per paid day (hours paid over hours per day), times the days after the change.
  const double paid_days = SafeDivide(x.hpag, x.hd);
  r.VLRPGDCPT = SafeDivide(x.pag, paid_days) * x.dd * x.f;
  if (k.debug) {
    r.trace.push_back(trace::kValorPagadoActual + TraceReal(r.VLRPGDCPT) + trace::kTotalPago +
                      TraceReal(*r.TotalPago) + trace::kHorasTotalPagadas + TraceReal(r.HORPGDCPT) +
                      trace::kWDD + TraceReal(x.dd) + trace::kTnmHrsDia + TraceReal(x.hd) +
                      trace::kRtrHorPgdCpt + TraceReal(r.HORPGDCPT));
  }
  r.VLRTTLCPT = SafeDivide(x.act * r.VLRPGDCPT, x.ant) * x.f;
  TraceTotalPV(k);
}

// "CW": the increase over the days after the change; nothing counts as paid.
void ValueIncreaseDaysAfter(const Work& k) {
  const RetroFigures& x = k.x;
  k.v.HORANTCPT = 0;
  k.v.HORACTCPT = x.dd * x.hd;
  k.v.VLRPGDCPT = 0;
  k.v.VLRTTLCPT = x.dd * (x.act - x.ant) * x.f;
}

// Any other code: the paid days at the new daily salary, with a trace line that names the code.
void ValueOfUnlistedCode(const Work& k) {
  const RetroFigures& x = k.x;
  RetroValue& r = k.v;
  r.HORANTCPT = 0;
  r.HORACTCPT = x.hpag;
  r.VLRTTLCPT = SafeDivide(x.hpag, x.hd) * x.act * x.f;
  if (k.debug) {
    r.trace.push_back(trace::kRtrHorPgdCpt + TraceReal(r.HORPGDCPT) + trace::kTnmHrsDia +
                      TraceReal(x.hd) + trace::kSlrActDia + TraceReal(x.act) + trace::kFrtFactor +
                      TraceReal(x.f) + trace::kRtrVlrTtlCpt + TraceReal(r.VLRTTLCPT) +
                      trace::kFrtTpRtrNotListed + std::string(k.tprtr));
  }
}

struct TypeRule {
  std::string_view code;
  void (*value)(const Work&);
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

// The value a formula's symbol stands for.
double SymbolValue(std::string_view symbol, const RetroFigures& x) {
  if (symbol == "DA") return x.da;
  if (symbol == "DD") return x.dd;
  if (symbol == "Ant") return x.ant;
  if (symbol == "Act") return x.act;
  if (symbol == "F") return x.f;
  if (symbol == "Pagado") return x.pag;
  if (symbol == "HorasPag") return x.hpag;
  if (symbol == "Hrs_Dia") return x.hd;
  if (symbol == "Pct") return x.pct;
  if (symbol == "Int") return x.FCTINT;
  if (symbol == "FPgd") return x.FACTORPGD;
  if (symbol == "OB") return x.ob;
  return 0;
}

// The formula with each symbol replaced by the figure the run used.
std::string FiguresPutIn(std::string_view symbols, const RetroFigures& x) {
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

std::string RetroCode(std::string_view tprtr) { return Upper(RTrim(tprtr)); }

bool EndsEmployee(std::string_view code, double paid_value) {
  return (code == "VN" || code == "BV") && !(paid_value > 0);
}

RetroFactors ReadRetroFactors(const ConceptParams& params, double fctbsc) {
  RetroFactors f;
  f.FACTORPGD = ParseDivided(params.Get("Frt:FactorPgd"), 2);
  if (!(f.FACTORPGD > 0)) f.FACTORPGD = 1;
  f.FACTOR = ParseDivided(params.Get("Frt:Factor"), 3);
  if (!(f.FACTOR > 0)) f.FACTOR = fctbsc;
  if (!(f.FACTOR > 0)) f.FACTOR = 1;
  f.FACTDIASPAG = ParseDivided(params.Get("Frt:FactDiasPag"), 2);
  f.FACTDIASPER = ParseDivided(params.Get("Frt:FactDiasPer"), 2);
  return f;
}

RetroValue CalcValorRtr(std::string_view code, std::string_view tprtr, const RetroFigures& x,
                        bool debug) {
  RetroValue v;
  v.HORPGDCPT = x.hpag;
  v.VLRPGDCPT = x.pag;
  RuleOf(code).value(Work{x, tprtr, debug, v});
  return v;
}

FormulaUsed RetroFormula(std::string_view concepto, std::string_view code, const RetroFigures& x,
                         double total) {
  const std::string_view symbols = RuleOf(code).symbols;
  return {RTrim(concepto), std::string(code), std::string(symbols), FiguresPutIn(symbols, x),
          total};
}

RetroAjuste CalcAjuste(double total, double paid, double hours_before, double hours_after,
                       const RetroFactors& factors, double dias_mes, std::string_view tprtr,
                       bool debug) {
  RetroAjuste a;
  a.VLRTTLCPT = RoundHalfAwayFromZero(total, 0);
  a.HRSRETCPT = RoundHalfAwayFromZero(hours_before + hours_after, 2);
  a.VLRRETCPT = a.VLRTTLCPT - paid;
  if (debug) {
    a.trace.push_back(trace::kValorTotal + TraceReal(a.VLRTTLCPT) + trace::kValorPagado +
                      TraceReal(paid) + trace::kValorRetroactivo + TraceReal(a.VLRRETCPT) +
                      trace::kFrtFactor + TraceReal(factors.FACTOR) + trace::kFrtTpRtr +
                      std::string(tprtr));
  }
  a.pays = a.VLRRETCPT > 0;
  if (!a.pays) return a;
  a.FACTDIASPER = factors.FACTDIASPER;
  if (!(a.FACTDIASPER > 0)) a.FACTDIASPER = dias_mes;
  a.FactDias = 1;
  if (factors.FACTDIASPAG > 0) a.FactDias = SafeDivide(factors.FACTDIASPAG, a.FACTDIASPER);
  a.VLRRETCPT = RoundHalfAwayFromZero(a.VLRRETCPT * a.FactDias, 0);
  return a;
}

}  // namespace tavir
