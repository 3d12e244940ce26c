// The layout of the run's report "Novedades de Retroactividad": a page header with the company,
// the run's date and time, the payroll and the two date ranges; per employee (a break on
// EMP:EMPLEADO) a header with the code and name and a footer with the employee's totals; one
// detail line per printed concept; and in every page footer the running totals of the whole
// report. Positions are thousandths of an inch.
#pragma once

#include <string>

#include "outside/report/report.h"
#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// The report's page on its own paper, in thousandths of an inch: the paper (printer paper code
// 256, a size of its own), the body where the employee bands and detail lines flow, and the
// height of a detail line. The metafile list repeats them.
inline constexpr int kReportPaperCode = 256;
inline constexpr int kReportPaperWidth = 14000, kReportPaperHeight = 11000;
inline constexpr int kReportBodyX = 365, kReportBodyY = 1927;
inline constexpr int kReportBodyWidth = 13313, kReportBodyHeight = 8323;
inline constexpr int kReportDetailHeight = 198;

// The report's page on a paper of outside/report/paper.h: the same margins as on its own paper,
// the body as much narrower or shorter as the paper is (fewer lines on a shorter page), the page
// footer as far from the paper's foot.
struct ReportPage {
  int paper_code = kReportPaperCode;
  int paper_width = kReportPaperWidth, paper_height = kReportPaperHeight;
  int body_x = kReportBodyX, body_y = kReportBodyY;
  int body_width = kReportBodyWidth, body_height = kReportBodyHeight;
  int footer_y = 10292;
};
// The page for the paper named `paper` (report::FindPaper); the report's own for a name that is
// none.
ReportPage ReportPageFor(const std::string& paper);

// The mark of a report whose run waits for approval, shown in every page header.
inline constexpr char kPendingApprovalMark[] = "PENDIENTE DE APROBACIÓN";
// The mark of a dry run's report: nothing of it was posted.
inline constexpr char kDryRunMark[] = "PRUEBA: NO SE REGISTRÓ NINGUNA NOVEDAD";

// The layout with every field bound to the variable it shows (GLO, LOC, RPT, NOM, EMP, RTR);
// each field reads its variable when its band prints, on the paper of the run's options
// (app.options.device.paper). `rs` and `app` must outlive the report. With app.report_mark set,
// every page header shows it, below the title.
report::Layout MakeRetroReportLayout(RunState& rs, App& app);

}  // namespace tavir
