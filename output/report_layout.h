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

// The report's page, in thousandths of an inch: the paper (printer paper code 256, a size of its
// own), the body where the employee bands and detail lines flow, and the height of a detail line.
// The metafile list repeats them.
inline constexpr int kReportPaperCode = 256;
inline constexpr int kReportPaperWidth = 14000, kReportPaperHeight = 11000;
inline constexpr int kReportBodyX = 365, kReportBodyY = 1927;
inline constexpr int kReportBodyWidth = 13313, kReportBodyHeight = 8323;
inline constexpr int kReportDetailHeight = 198;

// The layout with every field bound to the variable it shows (GLO, LOC, RPT, NOM, EMP, RTR);
// each field reads its variable when its band prints. `rs` and `app` must outlive the report.
report::Layout MakeRetroReportLayout(RunState& rs, App& app);

}  // namespace tavir
