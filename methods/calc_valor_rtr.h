// The retroactive value of one concept by its type code ("Frt:TpRtr"): hours before and after the
// change, the total due, the value already paid and the adjustment, with the concept's factors,
// the rounding of amounts to whole units and of hours to hundredths, and the day factor. Plain
// steps: the factors, the type code's formula (types T and TN take the seniority percentage, and
// VU adds its other base afterwards: calc_antiguedad.h, calc_antes_despues.h), the formula with
// the figures put in, and the adjustment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "state/concept_params.h"
#include "state/formula_used.h"
#include "state/trace_lines.h"

namespace tavir {

// The type code as the formulas know it: upper-cased, trailing blanks dropped.
std::string RetroCode(std::string_view tprtr);

// Types VN and BV value what was paid: without a paid value the employee's remaining concepts
// are not processed.
bool EndsEmployee(std::string_view code, double paid_value);

struct RetroFactors {
  double FACTORPGD = 0;    // FRT
  double FACTOR = 0;       // FRT: also the report row's FCTBSC
  double FACTDIASPAG = 0;  // FRT
  double FACTDIASPER = 0;  // FRT, before its default
};

// "Frt:FactorPgd", "Frt:Factor" (else the basic factor `fctbsc`, else 1), "Frt:FactDiasPag",
// "Frt:FactDiasPer".
RetroFactors ReadRetroFactors(const ConceptParams& params, double fctbsc);

// The figures every type code's formula takes.
struct RetroFigures {
  double ant = 0, act = 0;        // SlrDiaAnt$, SlrDiaAct$: daily salary before and after
  double hd = 0;                  // TNM:Hrs_Dia
  double f = 0;                   // FRT:FACTOR
  double da = 0, dd = 0;          // w_DA$, w_DD$: days before and after the change
  double pag = 0, hpag = 0;       // RTR:VLRPGDCPT, RTR:HORPGDCPT: value and hours paid
  double PagoHoras = 0;           // PagoHoras$ (VN)
  double SLRANT = 0, SLRACT = 0;  // RTR: hourly salaries (VN)
  double FACTDIASPAG = 0;         // FRT (H)
  double FACTORPGD = 0;           // FRT (P)
  double FCTINT = 0, pct = 0;     // FRT:FCTINT and the seniority percentage (T, TN)
  double ob = 0;                  // ValorObase$ (VU), for the formula's figures
};

struct RetroValue {
  // The report row's figures as the formula leaves them (the total before rounding; VU's other
  // base not yet added). The paid figures stay the inputs' unless the type recomputes them.
  double HORANTCPT = 0, HORACTCPT = 0, HORPGDCPT = 0, VLRPGDCPT = 0, VLRTTLCPT = 0;
  std::optional<double> TotalPago;  // BV: the paid value it starts from
  TraceLines trace;
};

// The type code's formula (`code` as RetroCode gives it; `tprtr` as written, for the trace of a
// code not listed).
RetroValue CalcValorRtr(std::string_view code, std::string_view tprtr, const RetroFigures& x,
                        bool debug);

// The formula in symbols and with the figures put in, for `total`, the total due it gave.
FormulaUsed RetroFormula(std::string_view concepto, std::string_view code, const RetroFigures& x,
                         double total);

struct RetroAjuste {
  double VLRTTLCPT = 0;  // the total due, rounded to units
  double HRSRETCPT = 0;  // LOC: the novelty's hours, rounded to hundredths
  double VLRRETCPT = 0;  // the adjustment, by the day factor, rounded to units
  bool pays = false;     // the adjustment before the day factor is above 0
  // Set only when it pays: FRT:FACTDIASPER with its default (TNM.Dias_Mes) and the day factor.
  double FACTDIASPER = 0;
  double FactDias = 0;
  TraceLines trace;
};

// The adjustment of `total` less `paid`, with the factors and the payroll type's days per month.
RetroAjuste CalcAjuste(double total, double paid, double hours_before, double hours_after,
                       const RetroFactors& factors, double dias_mes, std::string_view tprtr,
                       bool debug);

}  // namespace tavir
