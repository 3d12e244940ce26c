// The layout of the run's report "Novedades de Retroactividad": a page header with the company,
// the run's date and time, the payroll and the two date ranges; per employee (a break on
// EMP:EMPLEADO) a header with the code and name and a footer with the employee's totals; one
// detail line per printed concept; and in every page footer the running totals of the whole
// report. Positions are thousandths of an inch.
#pragma once

#include "outside/report/report.h"
#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// The layout with every field bound to the variable it shows (GLO, LOC, RPT, NOM, EMP, RTR);
// each field reads its variable when its band prints. `rs` and `app` must outlive the report.
report::Layout MakeRetroReportLayout(RunState& rs, App& app);

}  // namespace tavir
