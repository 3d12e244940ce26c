#include "methods/verificar_emr.h"

#include "methods/day_counts.h"
#include "outside/base/stop.h"
#include "state/concept_param.h"
#include "state/run_reads.h"

namespace tavir {
void VerificarEMR(RunState& rs, App& app) {
  rs.RUN.Filter2 = "SELECT * FROM VLD ";
  auto& vld = app.t.VLD;
  std::unique_ptr<Cursor> rows;
  if (Status e = app.reads.ReadRunWide(RTrim(rs.RUN.Filter2), rows, VldRecord::kTable); !e.ok())
    StopOnRefusal(e);
  vld.Take(std::move(rows));
  // Without a settings row the buffer keeps what it held.
  (void)NextRow(vld);
  ContarDiasEMR(rs, app);
}

void ContarDiasEMR(RunState& rs, App& app) {
  FrtRecord& f = rs.FRT;
  const EmpRecord& emp = app.t.EMP.rec;
  f.TIPCLDEMR = Cut(ConceptParam(rs, app, "FRT:TipCldEMR"), 4);
  SqlStatement statement("SELECT * FROM EMR  WHERE  EMR.EMPLEADO = ");
  statement.Param(emp.EMPLEADO).Text(" ORDER BY EMR.F_ANTIGUEDAD");
  const bool whole = CharCount(statement.shown()) <= kFilterWidth;
  rs.RUN.Filter2 = statement.CutTo(kFilterWidth).shown();
  auto& emr = app.t.EMR;
  if (whole) {
    static const EmployeeQuery kEarlier = {"EMR", "EMR.EMPLEADO", "*", "", {}, "EMR.F_ANTIGUEDAD"};
    std::unique_ptr<Cursor> rows;
    if (Status e = app.reads.Read(kEarlier, emp.EMPLEADO, rows); !e.ok()) StopOnRefusal(e);
    emr.Take(std::move(rows));
  } else if (Status e = emr.Send(statement.TrimEnd()); !e.ok()) {
    // A code too long for the filter: the cut text goes as it stands.
    StopOnRefusal(e);
  }
  const bool extra_day = RTrim(app.t.VLD.rec.SUMA_DIA) == "S";
  while (NextRow(emr)) {
    // Rows come in start order: the first one on or after the hire date ends the count.
    if (emr.rec.F_ANTIGUEDAD >= emp.F_ANTIGUEDAD) break;
    std::int32_t days = IsCommercialCalendar(f.TIPCLDEMR)
                            ? CommercialDifference(emr.rec.F_ANTIGUEDAD, emr.rec.F_RETIRO)
                            : emr.rec.F_RETIRO - emr.rec.F_ANTIGUEDAD;
    if (extra_day) days += 1;
    rs.W.DiasRetiros += days;
  }
}

}  // namespace tavir
