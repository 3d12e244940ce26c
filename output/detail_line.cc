/*
 * Sends one detail line to each output the run has set up and updates the run's counts. When a
 * capture is set, the overload without made texts hands the line over and returns, so nothing is
 * printed or counted here.
 */
#include "output/detail_line.h"

#include "output/lines_csv.h"
#include "outside/report/report.h"

namespace tavir {
namespace {

void Print(RunState& rs, App& app, const MadeLine* made) {
  if (rs.report) {
    if (made != nullptr) {
      rs.report->PrintDetail(made->report);
    } else {
      rs.report->PrintDetail();
    }
  }
  RunCounts& counts = app.counts;
  counts.lines += 1;
  counts.lines_total += rs.RTR.VLRRETCPT;
  // Counts changes of employee code, so the lines of one employee must arrive together to count
  // once.
  if (counts.employees_printed == 0 || counts.last_printed != app.t.EMP.rec.EMPLEADO) {
    counts.employees_printed += 1;
    counts.last_printed = app.t.EMP.rec.EMPLEADO;
  }
  if (rs.lines) {
    if (made != nullptr) {
      rs.lines->WriteRow(made->csv_row);
    } else {
      rs.lines->Write(app.t.EMP.rec.EMPLEADO, rs);
    }
  }
  if (rs.kept_lines) rs.kept_lines->Keep(app.t.EMP.rec.EMPLEADO, rs);
  if (app.observer) app.observer->LinePrinted(app.t.EMP.rec.EMPLEADO, rs);
}

}  // namespace

void PrintDetailLine(RunState& rs, App& app) {
  if (app.capture) {
    app.capture->Line(rs, app);
    return;
  }
  Print(rs, app, nullptr);
}

void PrintDetailLine(RunState& rs, App& app, const MadeLine& made) { Print(rs, app, &made); }

}  // namespace tavir
