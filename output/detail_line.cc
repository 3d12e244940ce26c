#include "output/detail_line.h"

#include "output/lines_csv.h"
#include "outside/report/report.h"

namespace tavir {

void PrintDetailLine(RunState& rs, App& app) {
  if (rs.report) rs.report->PrintDetail();
  RunCounts& counts = app.counts;
  counts.lines += 1;
  counts.lines_total += rs.RTR.VLRRETCPT;
  if (counts.employees_printed == 0 || counts.last_printed != app.t.EMP.rec.EMPLEADO) {
    counts.employees_printed += 1;
    counts.last_printed = app.t.EMP.rec.EMPLEADO;
  }
  if (rs.lines) rs.lines->Write(app.t.EMP.rec.EMPLEADO, rs);
  if (rs.kept_lines) rs.kept_lines->Keep(app.t.EMP.rec.EMPLEADO, rs);
  if (app.observer) app.observer->LinePrinted(app.t.EMP.rec.EMPLEADO, rs);
}

}  // namespace tavir
