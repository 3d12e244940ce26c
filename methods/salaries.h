// The employee's salary figures: the hourly salary of a salary row, whether the salary change
// counts for the run (the change-date rule), and the daily salaries a concept is valued with
// (hourly salary times hours per day, plus the concept's average basis).
#pragma once

#include <cstdint>
#include <string_view>

#include "state/run_records.h"
#include "state/trace_lines.h"

namespace tavir {

// A monthly salary over the payroll type's hours per month (TNM.Dias_Mes x TNM.Hrs_Dia); 0 for
// hours of 0.
double HourlySalary(double salario, double hours_per_month);

// ChgSal#: the change on `f_cambio` counts with Frt:SinFAum S whatever its date, else on the one
// date Frt:Fecha names when given, else when it falls in the report's range. An employee without
// a change date (0) has no change under any rule.
bool SalaryChangeCounts(std::int32_t f_cambio, std::string_view sinfaum, std::int32_t fecha,
                        const RptRecord& rpt);

struct DailySalaries {
  double SlrDiaAnt = 0, SlrDiaAct = 0;  // daily salary before and after the change
  double SLRANT = 0, SLRACT = 0;        // RTR: the hourly salaries the report shows
  TraceLines trace;
};

// The daily salaries of the hourly ones (LOC:SLRHORANT, LOC:SLRHORACT) with `promedio`, the
// average basis per day.
DailySalaries CalcSalariosDia(double slrhorant, double slrhoract, double hrs_dia, double promedio,
                              bool debug);

}  // namespace tavir
