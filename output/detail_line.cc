#include "output/detail_line.h"

#include "output/lines_csv.h"
#include "outside/report/report.h"

namespace tavir {

void PrintDetailLine(RunState& rs, App& app) {
  if (rs.report) rs.report->PrintDetail();
  if (rs.lines) rs.lines->Write(app.t.EMP.rec.EMPLEADO, rs);
}

}  // namespace tavir
