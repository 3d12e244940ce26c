/*
 * Turns salary rows into hourly and daily figures and decides whether a salary change counts, with
 * no state kept between calls.
 */
#include "methods/salaries.h"

#include "outside/base/decimal.h"
#include "outside/base/text.h"
#include "state/trace_labels.h"

namespace tavir {

double HourlySalary(double salario, double hours_per_month) {
  return SafeDivide(salario, hours_per_month);
}

bool SalaryChangeCounts(std::int32_t f_cambio, std::string_view sinfaum, std::int32_t fecha,
                        const RptRecord& rpt) {
  if (f_cambio <= 0) return false;
  if (Upper(sinfaum) == "S") return true;
  // A named date replaces the range test altogether: a change inside the report's range but on
  // another day does not count.
  if (fecha > 0) return f_cambio == fecha;
  return rpt.FCHINI <= f_cambio && f_cambio <= rpt.FCHFNL;
}

DailySalaries CalcSalariosDia(double slrhorant, double slrhoract, double hrs_dia, double promedio,
                              bool debug) {
  DailySalaries d;
  d.SlrDiaAnt = slrhorant * hrs_dia + promedio;
  d.SlrDiaAct = slrhoract * hrs_dia + promedio;
  // The hourly figures are derived back from the daily ones to include the average: 10 x 8 + 16 =
  // 96 a day gives 12 an hour.
  d.SLRANT = SafeDivide(d.SlrDiaAnt, hrs_dia);
  d.SLRACT = SafeDivide(d.SlrDiaAct, hrs_dia);
  if (debug) {
    d.trace.push_back(trace::kSlrDiaAnt + TraceReal(d.SlrDiaAnt) + trace::kSlrDiaAct +
                      TraceReal(d.SlrDiaAct) + trace::kRtrSlrAnt + TraceReal(d.SLRANT) +
                      trace::kRtrSlrAct + TraceReal(d.SLRACT));
  }
  return d;
}

}  // namespace tavir
