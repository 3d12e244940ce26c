#include "employees/procesar_empleado.h"

#include "methods/calc_pago.h"
#include "methods/calc_periodo_rtr.h"
#include "methods/calc_promedio.h"
#include "methods/calc_valor_rtr.h"
#include "output/detail_line.h"
#include "output/novelty_writer.h"
#include "outside/base/decimal.h"
#include "outside/base/stop.h"
#include "outside/desk/progress.h"
#include "state/concept_param.h"
#include "state/run_reads.h"
#include "state/trace_log.h"

namespace tavir {
namespace {

// Every 100 steps (employees and concepts) the progress display gets the chance to catch up.
void YieldStep(RunState& rs) {
  rs.W.CntYield += 1;
  if (rs.W.CntYield >= 100) {
    if (rs.progress) rs.progress->Yield();
    rs.W.CntYield = 0;
  }
}

std::string Emp(App& app) { return app.t.EMP.rec.EMPLEADO; }

// The concept in hand: its row of the list into RTR, its trace switch and first trace lines, and
// the report row's figures and the day counts cleared.
void StartConcept(RunState& rs, App& app) {
  rs.RTR = rs.RTR_LIST[static_cast<std::size_t>(rs.W.IdxCpt - 1)];
  YieldStep(rs);
  rs.FRT.DEBUG = static_cast<std::uint8_t>(ParseWhole(ConceptParam(rs, app, "Frt:Debug")) & 0xFF);
  if (rs.RUN.Debug) {
    WriteTrace(app, " EMPLEADO " + Emp(app) + " Rtr:Concepto " + rs.RTR.CONCEPTO + " Frt:Debug " +
                        TraceInt(rs.FRT.DEBUG));
  }
  if (rs.FRT.DEBUG) {
    WriteTrace(app, " Inicia Concepto " + rs.RTR.CONCEPTO + " Empleado " + app.t.EMP.rec.APELLIDO);
  }
  rs.W.w_DA = rs.W.w_DD = 0;
  RtrRecord& r = rs.RTR;
  r.HORANTCPT = r.HORACTCPT = r.HORPGDCPT = r.VLRPGDCPT = r.VLRTTLCPT = r.VLRRETCPT = r.SLRANT =
      r.SLRACT = 0;
}

// The daily salaries before and after the change (hourly salary times hours per day, plus the
// average basis) and the hourly ones the report shows.
void SetDailySalaries(RunState& rs, App& app) {
  RtrRecord& r = rs.RTR;
  const double hrs_dia = app.t.TNM.rec.Hrs_Dia;
  rs.W.SlrDiaAnt = rs.LOC.SLRHORANT * hrs_dia + rs.W.Promedio;
  rs.W.SlrDiaAct = rs.LOC.SLRHORACT * hrs_dia + rs.W.Promedio;
  r.SLRANT = SafeDivide(rs.W.SlrDiaAnt, hrs_dia);
  r.SLRACT = SafeDivide(rs.W.SlrDiaAct, hrs_dia);
  if (rs.FRT.DEBUG) {
    WriteTrace(app, " SlrDiaAnt$ " + TraceReal(rs.W.SlrDiaAnt) + " SlrDiaAct$ " +
                        TraceReal(rs.W.SlrDiaAct) + " rtr:SlrAnt " + TraceReal(r.SLRANT) +
                        " rtr:SlrAct " + TraceReal(r.SLRACT));
  }
}

void ProcessConcept(RunState& rs, App& app, bool& end_employee) {
  StartConcept(rs, app);
  rs.FRT.NPAG = Fixed(ConceptParam(rs, app, "Frt:Npag"), 1);
  if (rs.FRT.NPAG == "S") {
    if (rs.FRT.DEBUG) {
      WriteTrace(
          app, " Concepto no Liquidado " + rs.RTR.CONCEPTO + " por " + " Frt:Npag " + rs.FRT.NPAG);
    }
    return;
  }
  rs.W.Promedio = 0;
  rs.FRT.TIPCLD = Fixed(ConceptParam(rs, app, "Frt:TipCld"), 1);
  rs.FRT.PROMEDIO = Fixed(ConceptParam(rs, app, "Frt:promedio"), 12);
  if (SameCode(rs.FRT.PROMEDIO, "S")) {
    rs.FRT.AGRPROMEDIO = Fixed(ConceptParam(rs, app, "Frt:Agrpromedio"), 4);
    if (IsBlank(rs.FRT.AGRPROMEDIO)) return;
    CalcPromedio(rs, app);
  }
  SetDailySalaries(rs, app);
  CalcPago(rs, app);
  rs.FRT.TPRTR = Fixed(ConceptParam(rs, app, "Frt:TpRtr"), 12);
  CalcPeriodoRtr(rs, app);
  switch (CalcValorRtr(rs, app)) {
    case RetroAnswer::kEndEmployee:
      end_employee = true;
      return;
    case RetroAnswer::kSkip:
      return;
    case RetroAnswer::kGoOn:
      break;
  }
  if (!PrepareConceptNovelty(rs, app)) {
    end_employee = true;
    return;
  }
  PrintDetailLine(rs, app);
  WriteConceptNovelties(rs, app);
}

}  // namespace

void MostrarProgreso(RunState& rs, App& app) {
  rs.RUN.Done += 1;
  if (rs.progress) rs.progress->SetCount(rs.RUN.Done, rs.RUN.Total);
  if (rs.RUN.Pct >= 100) return;
  // A total of 0 leaves the percentage at 0; the percentage is truncated to a whole number.
  double pct = rs.RUN.Total > 0 ? static_cast<double>(rs.RUN.Done) * 100.0 / rs.RUN.Total : 0.0;
  std::int32_t whole = TruncateToInt(pct);
  rs.RUN.Pct = static_cast<std::uint8_t>(whole > 100 ? 100 : (whole < 0 ? 0 : whole));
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
  while (NextRow(hsl)) {
    if (hsl.rec.F_AUMENTO >= emp.F_CAMBIO) break;
    rs.LOC.SLRHORANT = SafeDivide(hsl.rec.SALARIO, per_hour);
  }
  hsl.Clear();
  rs.W.RetCnsHSL = ValueOrStop(app.rules.O_CNSHSL());
  if (rs.W.RetCnsHSL == 0) rs.LOC.SLRHORACT = SafeDivide(hsl.rec.SALARIO, per_hour);
  if (rs.RUN.Debug) {
    WriteTrace(app, " empleado " + emp.EMPLEADO + " loc:SlrHorAnt " + TraceReal(rs.LOC.SLRHORANT) +
                        " loc:SlrHorAct " + TraceReal(rs.LOC.SLRHORACT) + " loc:SinFAum " +
                        rs.RUN.SinFAum + " loc:fecha " + TraceDate(rs.RUN.Fecha));
  }
  // An employee without a change date has no salary change under any rule.
  if (emp.F_CAMBIO <= 0) return;
  if (Upper(rs.RUN.SinFAum) == "S") {
    rs.W.ChgSal = 1;
  } else if (rs.RUN.Fecha > 0) {
    if (emp.F_CAMBIO == rs.RUN.Fecha) rs.W.ChgSal = 1;
  } else if (rs.RPT.FCHINI <= emp.F_CAMBIO && emp.F_CAMBIO <= rs.RPT.FCHFNL) {
    rs.W.ChgSal = 1;
  }
}

namespace {

// The employee's steps: salary lookup, then every concept of the list.
void EmployeeSteps(RunState& rs, App& app) {
  const EmpRecord& emp = app.t.EMP.rec;
  rs.LOC.APENMB = Fixed(Cut(RTrim(emp.APELLIDO) + " " + RTrim(emp.NOMBRE), 30), 30);
  app.counts.employees_read += 1;
  MostrarProgreso(rs, app);
  YieldStep(rs);
  rs.LOC.HRSRETCPT = 0;
  rs.W.ChgSal = 0;
  if (rs.RUN.Debug) {
    WriteTrace(app, " empleado " + emp.EMPLEADO + " ChgSal# " + TraceInt(rs.W.ChgSal));
  }
  BuscarSlr(rs, app);
  if (rs.RUN.Debug) {
    WriteTrace(app, " empleado Despues de BuscarSlr " + emp.EMPLEADO + " ChgSal# " +
                        TraceInt(rs.W.ChgSal));
  }
  if (rs.W.ChgSal == 0) return;
  app.counts.employees_processed += 1;
  if (rs.progress) {
    rs.progress->SetUserString(RTrim(rs.LOC.APENMB));
    rs.progress->Display();
  }
  app.GLO.W_F_CAMBIO = emp.F_CAMBIO;
  const auto n = static_cast<std::int32_t>(rs.RTR_LIST.size());
  if (rs.RUN.Debug) {
    WriteTrace(app, " EMPLEADO " + emp.EMPLEADO + " RECORDS(RTR) " + TraceInt(n) +
                        " FECHA CAMBIO " + TraceDate(app.GLO.W_F_CAMBIO));
  }
  for (rs.W.IdxCpt = 1; rs.W.IdxCpt <= n; ++rs.W.IdxCpt) {
    bool end_employee = false;
    rs.at_concept = RTrim(rs.RTR_LIST[static_cast<std::size_t>(rs.W.IdxCpt - 1)].CONCEPTO);
    ProcessConcept(rs, app, end_employee);
    if (end_employee) break;
  }
  rs.at_concept.clear();
}

}  // namespace

void ProcesarEmpleado(RunState& rs, App& app) {
  // A stop inside leaves the employee and concept in hand for its message; the next employee's
  // statements come after this employee's end.
  rs.at_employee = RTrim(app.t.EMP.rec.EMPLEADO);
  EmployeeSteps(rs, app);
  rs.at_employee.clear();
}

}  // namespace tavir
