/*
 * Takes the employee whose row is already in the EMP buffer through a salary lookup and then, if
 * the change counts, through the concept list. The two halves meet in W.ChgSal: the lookup raises
 * it, and a value still at 0 ends the employee before any concept is touched. Results travel in
 * the shared run state and table buffers rather than in return values, so the order of the calls
 * matters.
 */
#include "employees/procesar_empleado.h"

#include "employees/procesar_concepto.h"
#include "methods/salaries.h"
#include "outside/base/decimal.h"
#include "outside/base/stop.h"
#include "outside/desk/progress.h"
#include "state/run_reads.h"
#include "state/trace_labels.h"
#include "state/trace_log.h"

namespace tavir {

void MostrarProgreso(RunState& rs, App& app) {
  rs.RUN.Done += 1;
  if (rs.progress) rs.progress->SetCount(rs.RUN.Done, rs.RUN.Total);
  // Once the percentage is 100 the thermometer is left alone, while the count above still moves
  // with each call.
  if (rs.RUN.Pct >= 100) return;
  // A total of 0 leaves the percentage at 0; the percentage is truncated to a whole number.
  double pct = rs.RUN.Total > 0 ? static_cast<double>(rs.RUN.Done) * 100.0 / rs.RUN.Total : 0.0;
  std::int32_t whole = TruncateToInt(pct);
  // Clamped before the narrowing, since 8 bits hold at most 255: a percentage of 300 would turn
  // into 44.
  rs.RUN.Pct = static_cast<std::uint8_t>(whole > 100 ? 100 : (whole < 0 ? 0 : whole));
  // With a Total of 300, Done at 3, 4 and 5 gives 1.0, 1.33 and 1.67, all truncated to 1, so those
  // three calls redraw at most once.
  if (rs.RUN.Pct != rs.RUN.PctShown) {
    rs.RUN.PctShown = rs.RUN.Pct;
    app.GLO.TREG = rs.RUN.Pct;
    if (rs.progress) {
      rs.progress->SetThermometer(rs.RUN.PctShown);
      rs.progress->Display();
    }
  }
}

void BuscarSlr(RunState& rs, App& app) {
  // An employee with no salary row before the change keeps this 0; without the reset the preceding
  // employee's salary would remain.
  rs.LOC.SLRHORANT = 0;
  rs.LOC.SLRHORACT = 0;
  const EmpRecord& emp = app.t.EMP.rec;
  const double per_hour = app.t.TNM.rec.Dias_Mes * app.t.TNM.rec.Hrs_Dia;
  app.GLO.FILTRADO = SqlStatement(" SELECT * FROM HSL  WHERE  HSL.Empleado = ")
                         .Param(emp.EMPLEADO)
                         .Text(" ORDER BY HSL.F_AUMENTO ")
                         .shown();
  static const EmployeeQuery kSalaries = {"HSL", "HSL.Empleado", "*", "", {}, "HSL.F_AUMENTO"};
  auto& hsl = app.t.HSL;
  std::unique_ptr<Cursor> rows;
  if (Status e = app.reads.Read(kSalaries, emp.EMPLEADO, rows); !e.ok()) {
    StopOnRefusal(e);
  }
  hsl.Take(std::move(rows));
  // The salary before the change: the last row before it.
  while (NextRow(hsl)) {
    // Rows come in ascending F_AUMENTO, so each earlier row overwrites the one before it. With
    // rows on days 100, 200 and 300 and a change on day 300, the salary of day 200 stays.
    if (hsl.rec.F_AUMENTO >= emp.F_CAMBIO) break;
    rs.LOC.SLRHORANT = HourlySalary(hsl.rec.SALARIO, per_hour);
  }
  hsl.Clear();
  rs.W.RetCnsHSL = ValueOrStop(app.rules.O_CNSHSL());
  if (rs.W.RetCnsHSL == 0) rs.LOC.SLRHORACT = HourlySalary(hsl.rec.SALARIO, per_hour);
  if (rs.RUN.Debug) {
    WriteTrace(app, trace::kEmpleadoLower + emp.EMPLEADO + trace::kLocSlrHorAnt +
                        TraceReal(rs.LOC.SLRHORANT) + trace::kLocSlrHorAct +
                        TraceReal(rs.LOC.SLRHORACT) + trace::kLocSinFAum + rs.RUN.SinFAum +
                        trace::kLocFecha + TraceDate(rs.RUN.Fecha));
  }
  // The flag is only raised here, never lowered, so the caller must set it to 0 first.
  if (SalaryChangeCounts(emp.F_CAMBIO, rs.RUN.SinFAum, rs.RUN.Fecha, rs.RPT)) rs.W.ChgSal = 1;
}

void CountEmployeeRead(RunState& rs, App& app) {
  app.counts.employees_read += 1;
  MostrarProgreso(rs, app);
  YieldStep(rs);
}

void CountEmployeeProcessed(RunState& rs, App& app) {
  app.counts.employees_processed += 1;
  if (rs.progress) {
    rs.progress->SetUserString(RTrim(rs.LOC.APENMB));
    rs.progress->Display();
  }
}

namespace {

// The employee's steps: salary lookup, then every concept of the list. On a worker thread the
// counts and the progress display are left to the run's own (App::capture).
void EmployeeSteps(RunState& rs, App& app) {
  const EmpRecord& emp = app.t.EMP.rec;
  rs.LOC.APENMB = Fixed(Cut(RTrim(emp.APELLIDO) + " " + RTrim(emp.NOMBRE), 30), 30);
  if (!app.capture) CountEmployeeRead(rs, app);
  rs.LOC.HRSRETCPT = 0;
  rs.W.ChgSal = 0;
  if (rs.RUN.Debug) {
    WriteTrace(app, trace::kEmpleadoLower + emp.EMPLEADO + trace::kChgSal + TraceInt(rs.W.ChgSal));
  }
  BuscarSlr(rs, app);
  if (rs.RUN.Debug) {
    WriteTrace(app, trace::kEmpleadoAfterBuscarSlr + emp.EMPLEADO + trace::kChgSal +
                        TraceInt(rs.W.ChgSal));
  }
  // Such an employee has been counted as read but not as processed.
  if (rs.W.ChgSal == 0) return;
  if (app.capture) {
    app.capture->Processed();
  } else {
    CountEmployeeProcessed(rs, app);
  }
  app.GLO.W_F_CAMBIO = emp.F_CAMBIO;
  const auto n = static_cast<std::int32_t>(rs.RTR_LIST.size());
  if (rs.RUN.Debug) {
    WriteTrace(app, trace::kEmpleadoUpper + emp.EMPLEADO + trace::kRecordsRtr + TraceInt(n) +
                        trace::kFechaCambioUpper + TraceDate(app.GLO.W_F_CAMBIO));
  }
  // The position lives in the run state because ProcesarConcepto takes its concept from there. It
  // counts from 1: three concepts use elements 0 to 2, and a full walk leaves it at 4.
  for (rs.W.IdxCpt = 1; rs.W.IdxCpt <= n; ++rs.W.IdxCpt) {
    rs.at_concept = RTrim(rs.RTR_LIST[static_cast<std::size_t>(rs.W.IdxCpt - 1)].CONCEPTO);
    if (ProcesarConcepto(rs, app) == ConceptEnd::kEndEmployee) break;
  }
  rs.at_concept.clear();
}

}  // namespace

void ProcesarEmpleado(RunState& rs, App& app) {
  // A stop inside leaves the employee and concept in hand for its message; the next employee's
  // statements come after this employee's end.
  rs.at_employee = RTrim(app.t.EMP.rec.EMPLEADO);
  EmployeeSteps(rs, app);
  // A plain statement on purpose: a scope guard would also run while a stop passes through and
  // wipe the code its message needs.
  rs.at_employee.clear();
}

}  // namespace tavir
