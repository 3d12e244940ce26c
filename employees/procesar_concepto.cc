/*
 * Works one concept of the employee in the EMP buffer, from its parameters to a detail line and
 * its novelties. ProcesarConcepto copies the concept's row into the run state and runs
 * ConceptSteps over it. The arithmetic is in the Calc functions: the steps here read parameters
 * and rows, hand them over, store the figures returned and write the trace. Steps pass data
 * through the shared run state, and several reuse the same fields, W's FchIni and FchFin above
 * all, so their order matters. Reads go through app.reads and app.rules, and a refused one stops
 * the work.
 */
#include "employees/procesar_concepto.h"

#include <vector>

#include "methods/calc_antes_despues.h"
#include "methods/calc_antiguedad.h"
#include "methods/calc_pago.h"
#include "methods/calc_periodo_rtr.h"
#include "methods/calc_promedio.h"
#include "methods/calc_valor_rtr.h"
#include "methods/novelty_figures.h"
#include "methods/salaries.h"
#include "methods/verificar_emr.h"
#include "methods/verificar_vacaciones.h"
#include "output/detail_line.h"
#include "output/novelty_writer.h"
#include "outside/base/decimal.h"
#include "outside/base/stop.h"
#include "outside/desk/progress.h"
#include "state/concept_param.h"
#include "state/run_reads.h"
#include "state/trace_labels.h"
#include "state/trace_log.h"

namespace tavir {
namespace {

// What the valuation decides for the rest of Run: go on to the novelty, leave this concept without
// line or novelty, or end the employee's concepts here.
enum class Valued { kGoOn, kSkip, kEndEmployee };

// The parameters of the concept at W:IdxCpt, resolved the first time the run works it.
const ConceptParams& ParamsOf(RunState& rs, App& app) {
  // IdxCpt counts from 1, so concept 1 is entry 0. It must be within RTR_LIST, as nothing checks
  // it here.
  const std::size_t at = static_cast<std::size_t>(rs.W.IdxCpt - 1);
  // The cache runs parallel to RTR_LIST, one entry per row. A different size means the list has
  // changed, so the whole cache is rebuilt. A worker thread starts with it empty and so resolves
  // against its own rules.
  if (rs.RTR_PARAMS.size() != rs.RTR_LIST.size()) rs.RTR_PARAMS.clear();
  if (rs.RTR_PARAMS.empty()) {
    for (const RtrRecord& row : rs.RTR_LIST) rs.RTR_PARAMS.emplace_back(app.rules, row.CONCEPTO);
  }
  ResolvedConceptParams& params = rs.RTR_PARAMS[at];
  // Same size does not prove same content: an entry made for another rule set or another concept
  // is replaced in place, which leaves the other entries alone.
  if (!params.For(app.rules, rs.RTR.CONCEPTO)) {
    params = ResolvedConceptParams(app.rules, rs.RTR.CONCEPTO);
  }
  return params;
}

// The steps of one concept over the run state, in their order.
class ConceptSteps {
 public:
  // ParamsOf reads W.IdxCpt and RTR.CONCEPTO, so both must already be those of the concept to
  // work.
  ConceptSteps(RunState& rs, App& app)
      : rs_(rs),
        app_(app),
        f_(rs.FRT),
        w_(rs.W),
        r_(rs.RTR),
        emp_(app.t.EMP.rec),
        params_(ParamsOf(rs, app)) {}

  // The average comes before the daily salaries, which take it in, and the amounts paid before the
  // valuation, which compares with them. The retro window comes after both because they leave
  // their own dates in FchIni and FchFin.
  ConceptEnd Run() {
    Start();
    f_.NPAG = Fixed(params_.Get("Frt:Npag"), 1);
    if (f_.NPAG == "S") {
      if (f_.DEBUG) {
        Trace(trace::kConceptoNoLiquidado + r_.CONCEPTO + trace::kPor + trace::kFrtNpag + f_.NPAG);
      }
      return ConceptEnd::kNext;
    }
    // The run state outlives the concept: without this, one that asks for no average would get its
    // daily salaries from the previous concept's.
    w_.Promedio = 0;
    f_.TIPCLD = Fixed(params_.Get("Frt:TipCld"), 1);
    f_.PROMEDIO = Fixed(params_.Get("Frt:promedio"), 12);
    if (SameCode(f_.PROMEDIO, "S")) {
      f_.AGRPROMEDIO = Fixed(params_.Get("Frt:Agrpromedio"), 4);
      // An average asked for without a group to sum cannot be made, so the concept is passed over
      // with no line and no novelty.
      if (IsBlank(f_.AGRPROMEDIO)) return ConceptEnd::kNext;
      Average();
    }
    SetDailySalaries();
    Paid();
    f_.TPRTR = Fixed(params_.Get("Frt:TpRtr"), 12);
    RetroWindowAndDays();
    switch (ValueOfConcept()) {
      case Valued::kEndEmployee:
        return ConceptEnd::kEndEmployee;
      case Valued::kSkip:
        return ConceptEnd::kNext;
      case Valued::kGoOn:
        break;
    }
    // Checked before anything is given: an unknown concept mode ends the employee with no detail
    // line for this concept.
    if (!ChooseNovelty()) return ConceptEnd::kEndEmployee;
    PrintDetailLine(rs_, app_);
    WriteNovelties();
    return ConceptEnd::kNext;
  }

 private:
  void Trace(const std::string& line) { WriteTrace(app_, line); }
  void Trace(const TraceLines& lines) { WriteTrace(app_, lines); }

  // Read from GLO at each call and not kept, since Vacations can replace the change date halfway
  // through the concept.
  std::int32_t Cambio() const { return app_.GLO.W_F_CAMBIO; }

  // The sum of `group`'s paid amounts (hours 0) or hours (1) from `ini` to `fin` (O_SALPRO).
  double PaidSum(std::string_view group, double ini, double fin, int hours) {
    // The dates are held as doubles in the work variables, while the sum takes whole numbers,
    // hence the truncation.
    return ValueOrStop(app_.rules.O_SALPRO(group, emp_.EMPLEADO, emp_.TIPO_NOM, emp_.CLASE_NOM,
                                           TruncateToInt(ini), TruncateToInt(fin), hours),
                       "ACU");
  }

  // The concept's trace switch and first trace lines, and the report row's figures and the day
  // counts cleared.
  void Start() {
    // A worker thread only notes the step. The run's own thread calls YieldStep when it replays
    // the employee, so the yields fall at the same steps as without workers.
    if (app_.capture) {
      app_.capture->Step();
    } else {
      YieldStep(rs_);
    }
    // Only the low byte counts: 257 gives 1 and traces, 256 gives 0 and does not.
    f_.DEBUG = static_cast<std::uint8_t>(ParseWhole(params_.Get("Frt:Debug")) & 0xFF);
    if (rs_.RUN.Debug) {
      Trace(trace::kEmpleadoUpper + emp_.EMPLEADO + trace::kRtrConcepto + r_.CONCEPTO +
            trace::kFrtDebug + TraceInt(f_.DEBUG));
    }
    if (f_.DEBUG) Trace(trace::kIniciaConcepto + r_.CONCEPTO + trace::kEmpleado + emp_.APELLIDO);
    // RetroWindowAndDays can return before it counts days. The formula must then see 0 days, not
    // those of the concept before.
    w_.w_DA = w_.w_DD = 0;
    r_.HORANTCPT = r_.HORACTCPT = r_.HORPGDCPT = r_.VLRPGDCPT = r_.VLRTTLCPT = r_.VLRRETCPT =
        r_.SLRANT = r_.SLRACT = 0;
  }

  // CalcPromedio.
  void Average() {
    // The window is settled first because it gives the dates to sum between; the amounts paid in
    // it then make the average.
    PromedioWindow window =
        CalcPromedioWindow(params_, f_.TIPCLD, Cambio(), emp_.F_ANTIGUEDAD, f_.DEBUG);
    f_.DIASPROMEDIO = window.DIASPROMEDIO;
    f_.FFINPROMEDIO = window.FFINPROMEDIO;
    w_.FchIni = window.FchIni;
    w_.FchFin = window.FchFin;
    w_.divisor = window.divisor;
    Trace(window.trace);
    const double paid = PaidSum(f_.AGRPROMEDIO, w_.FchIni, w_.FchFin, 0);
    const Promedio average = CalcPromedio(window, paid, f_.DEBUG);
    w_.Promedio = average.value;
    Trace(average.trace);
  }

  // The daily salaries before and after the change and the hourly ones the report shows.
  void SetDailySalaries() {
    // The hourly salaries in LOC must be set before the concept starts. Promedio is 0 here unless
    // Average has just run.
    const DailySalaries d = CalcSalariosDia(rs_.LOC.SLRHORANT, rs_.LOC.SLRHORACT,
                                            app_.t.TNM.rec.Hrs_Dia, w_.Promedio, f_.DEBUG);
    w_.SlrDiaAnt = d.SlrDiaAnt;
    w_.SlrDiaAct = d.SlrDiaAct;
    r_.SLRANT = d.SLRANT;
    r_.SLRACT = d.SLRACT;
    Trace(d.trace);
  }

  // CalcPago.
  void Paid() {
    // Cleared ahead of the early return below, so a concept with no payment window counts as
    // having 0 hours and 0 value paid.
    w_.PagoHoras = w_.PagoValor = r_.HORPGDCPT = r_.VLRPGDCPT = 0;
    PagoWindow window =
        CalcPagoWindow(params_, f_.TIPCLD, Cambio(), emp_.F_ANTIGUEDAD, rs_.RPT, f_.DEBUG);
    f_.AGRPAGO = window.AGRPAGO;
    if (!window.paid()) return;
    f_.DIASPAGO = window.DIASPAGO;
    f_.FFINPAGO = window.FFINPAGO;
    f_.FPAGOCPR = window.FPAGOCPR;
    w_.FchIni = window.FchIni;
    w_.FchFin = window.FchFin;
    Trace(window.trace);
    const double hours = PaidSum(f_.AGRPAGO, w_.FchIni, w_.FchFin, 1);
    const double value = PaidSum(f_.AGRPAGO, w_.FchIni, w_.FchFin, 0);
    const Pago pago = CalcPago(window, hours, value, r_.CONCEPTO, f_.DEBUG);
    // Kept twice on purpose: the valuation may replace the report row's paid figures, while the
    // work variables hold on to what was read.
    w_.PagoHoras = r_.HORPGDCPT = pago.PagoHoras;
    w_.PagoValor = r_.VLRPGDCPT = pago.PagoValor;
    Trace(pago.trace);
  }

  // CalcPeriodoRtr: the window, the vacations of the vacation types, the day counts.
  void RetroWindowAndDays() {
    RetroWindow window = CalcPeriodoRtr(params_, f_.TPRTR, rs_.RPT, Cambio(), f_.DEBUG);
    f_.VERFECHVA = window.VERFECHVA;
    f_.FFINRTR = window.FFINRTR;
    f_.FINIRTR = window.FINIRTR;
    w_.FchIni = window.FchIni;
    w_.FchFin = window.FchFin;
    Trace(window.trace);
    if (window.vacation) {
      f_.VALFVAC = std::move(window.VALFVAC);
      f_.VERFSALR = std::move(window.VERFSALR);
      Vacations(window.from_history());
      // With fvac 0 the day counts stay at the 0 that Start gave them, and the concept still goes
      // on to its valuation.
      if (w_.fvac == 0) return;
    }
    // Must follow Vacations, which may have changed the window's dates as well as the change date
    // used here.
    const RetroDays days = ContarDiasRtr(w_.FchIni, w_.FchFin, Cambio(), f_.TIPCLD, f_.DEBUG);
    w_.w_DA = days.w_DA;
    w_.w_DD = days.w_DD;
    Trace(days.trace);
  }

  // VerificarVAC or VerificarHVA: the employee's vacations read, each row's trace written before
  // the next row is read.
  void Vacations(bool history) {
    w_.fvac = 0;
    w_.MinSalVac = 999999;
    VacationQuery query = VacationFilter(history, emp_.EMPLEADO, f_.DEBUG);
    // Kept as text in the run state. The read below is described by its own query, not by this
    // filter.
    rs_.LOC.FILTER = std::move(query.filter);
    Trace(query.trace);
    // Both queries are constant and built once, so worker threads can share them. They differ in
    // table and in the VAC condition on ESTADO.
    static const EmployeeQuery kHistory = {"HVA", "HVA.EMPLEADO", "*", "", {}, "HVA.ANO"};
    static const EmployeeQuery kTaken = {"VAC",        "VAC.EMPLEADO", "*", " AND VAC.ESTADO >= ?",
                                         {Value("1")}, "VAC.ANO"};
    std::unique_ptr<Cursor> rows;
    Status e = app_.reads.Read(history ? kHistory : kTaken, emp_.EMPLEADO, rows);
    if (!e.ok()) StopOnRefusal(e, history ? "HVA" : "VAC");
    // The scan works on copies, and the run state changes only after Finish. FchSalVac and
    // FchRegVac go in as earlier work left them, possibly that of the previous employee.
    VacationInput in;
    in.history = history;
    in.FINIRTR = f_.FINIRTR;
    in.FFINRTR = f_.FFINRTR;
    in.VERFSALR = f_.VERFSALR;
    in.VALFVAC = f_.VALFVAC;
    in.FchIni = w_.FchIni;
    in.FchFin = w_.FchFin;
    in.cambio = Cambio();
    in.FchSalVac = w_.FchSalVac;
    in.FchRegVac = w_.FchRegVac;
    in.debug = f_.DEBUG != 0;
    VacationScan scan(in);
    if (history) {
      auto& hva = app_.t.HVA;
      hva.Take(std::move(rows));
      while (NextRow(hva)) {
        scan.Add({hva.rec.F_Sal_R, hva.rec.F_Reg_R});
        Trace(scan.TakeTrace());
      }
    } else {
      auto& vac = app_.t.VAC;
      vac.Take(std::move(rows));
      while (NextRow(vac)) scan.Add({vac.rec.F_Sal, vac.rec.F_Reg});
    }
    const VacationSpan span = scan.Finish();
    // Tells a worker whether this outcome leans on vacation dates carried over from before. If it
    // does, the run's own thread accepts it only when its own dates are bit for bit the same, and
    // otherwise works the employee again.
    if (app_.capture) {
      app_.capture->VacationSpan(in.history && in.debug, span.fvac == 1, span.leave_found,
                                 span.fvac == 1);
    }
    w_.fvac = span.fvac;
    w_.MinSalVac = span.MinSalVac;
    w_.FchSalVac = span.FchSalVac;
    w_.FchRegVac = span.FchRegVac;
    w_.FchIni = span.FchIni;
    w_.FchFin = span.FchFin;
    // The scan's change date replaces the one in GLO, so the day counts and the other base's
    // windows that come later use it.
    app_.GLO.W_F_CAMBIO = span.cambio;
    Trace(span.trace);
  }

  // CalcValorRtr: the factors, the formula (with seniority, or the other base), the adjustment.
  Valued ValueOfConcept() {
    const std::string code = RetroCode(f_.TPRTR);
    // Decided from the type and the amount already paid, before factors are read or figures
    // changed.
    if (EndsEmployee(code, r_.VLRPGDCPT)) return Valued::kEndEmployee;
    const RetroFactors factors = ReadRetroFactors(params_, r_.FCTBSC);
    f_.FACTORPGD = factors.FACTORPGD;
    f_.FACTOR = factors.FACTOR;
    f_.FACTDIASPAG = factors.FACTDIASPAG;
    f_.FACTDIASPER = factors.FACTDIASPER;
    // The row's own factor goes into ReadRetroFactors and the one settled on comes back into the
    // row. RTR is a copy, so RTR_LIST keeps its factor for the next use.
    r_.FCTBSC = f_.FACTOR;
    RetroFigures x;
    x.ant = w_.SlrDiaAnt;
    x.act = w_.SlrDiaAct;
    x.hd = app_.t.TNM.rec.Hrs_Dia;
    x.f = f_.FACTOR;
    x.da = w_.w_DA;
    x.dd = w_.w_DD;
    x.pag = r_.VLRPGDCPT;
    x.hpag = r_.HORPGDCPT;
    x.PagoHoras = w_.PagoHoras;
    x.SLRANT = r_.SLRANT;
    x.SLRACT = r_.SLRACT;
    x.FACTDIASPAG = f_.FACTDIASPAG;
    x.FACTORPGD = f_.FACTORPGD;
    // Has to run before FCTINT is copied on the next step, since SeniorityPercent sets that field
    // too.
    if (code == "T" || code == "TN") x.pct = SeniorityPercent();
    x.FCTINT = f_.FCTINT;
    const RetroValue v = CalcValorRtr(code, f_.TPRTR, x, f_.DEBUG);
    r_.HORANTCPT = v.HORANTCPT;
    r_.HORACTCPT = v.HORACTCPT;
    r_.HORPGDCPT = v.HORPGDCPT;
    r_.VLRPGDCPT = v.VLRPGDCPT;
    r_.VLRTTLCPT = v.VLRTTLCPT;
    // Most figures are always replaced, but this total is optional: when the formula gives none,
    // the earlier one stands.
    if (v.TotalPago) w_.TotalPago = *v.TotalPago;
    Trace(v.trace);
    // The other base is added to the formula's total before the adjustment, so the adjustment
    // works on the sum of both.
    if (code == "VU") AddOtherBase();
    x.ob = w_.ValorObase;
    // The observer sees the total before the adjustment. A run with an observer has no worker
    // threads, so this happens on the run's own thread.
    if (app_.observer) {
      app_.observer->FormulaApplied(RetroFormula(r_.CONCEPTO, code, x, r_.VLRTTLCPT));
    }
    // Yields the hours and the amount that the novelty will carry, HRSRETCPT and VLRRETCPT.
    const RetroAjuste a = CalcAjuste(r_.VLRTTLCPT, r_.VLRPGDCPT, r_.HORANTCPT, r_.HORACTCPT,
                                     factors, app_.t.TNM.rec.Dias_Mes, f_.TPRTR, f_.DEBUG);
    r_.VLRTTLCPT = a.VLRTTLCPT;
    rs_.LOC.HRSRETCPT = a.HRSRETCPT;
    r_.VLRRETCPT = a.VLRRETCPT;
    Trace(a.trace);
    // The adjusted figures are stored and traced by now, but the concept ends without detail line
    // or novelty.
    if (!a.pays) return Valued::kSkip;
    f_.FACTDIASPER = a.FACTDIASPER;
    w_.FactDias = a.FactDias;
    return Valued::kGoOn;
  }

  // CalcAntiguedad: the percentage of the seniority row, 0 when no row applies (the TAG buffer
  // then holds 0 too).
  double SeniorityPercent() {
    w_.w_TAnt = 0;
    AntiguedadStart start =
        CalcAntiguedadStart(params_, f_.FINIRTR, f_.FFINRTR, emp_.F_ANTIGUEDAD, f_.DEBUG);
    f_.FCTINT = start.FCTINT;
    f_.TABLAANTG = start.TABLAANTG;
    if (start.table()) Seniority(start);
    auto& tag = app_.t.TAG.rec;
    // The TAG buffer outlives the concept, so a percentage left by an earlier row would otherwise
    // be applied here.
    if (w_.w_TAnt <= 0) tag.PORCENTAJE = 0;
    return tag.PORCENTAJE;
  }

  void Seniority(const AntiguedadStart& start) {
    f_.TIPO_CTL = start.TIPO_CTL;
    w_.FchAntig = start.FchAntig;
    w_.FchCumpl = start.FchCumpl;
    w_.FIniAntig = start.FIniAntig;
    w_.FFinAntig = start.FFinAntig;
    f_.DIASANO = start.DIASANO;
    Trace(start.trace);
    // ContarDiasEMR starts its count from this value. Without the reset, days of earlier
    // employments would pile up from concept to concept.
    w_.DiasRetiros = 0;
    f_.VEREMR = start.VEREMR;
    // Goes before CalcAntiguedadDates, which takes the days counted here.
    if (start.earlier_jobs()) VerificarEMR();
    AntiguedadDates dates = CalcAntiguedadDates(params_, start, w_.DiasRetiros, f_.TIPCLD,
                                                f_.FFINRTR, w_.wPagVac, f_.DEBUG);
    w_.FchAntig = dates.FchAntig;
    w_.FchCumpl = dates.FchCumpl;
    f_.TPLIMITE = std::move(dates.TPLIMITE);
    Trace(dates.trace);
    const double years = ValueOrStop(app_.rules.O_TBTAG(
        RTrim(f_.TABLAANTG), RTrim(f_.TIPO_CTL), f_.FFINRTR, TruncateToInt(w_.FchAntig),
        TruncateToInt(w_.FchCumpl), TruncateToInt(w_.FIniAntig), TruncateToInt(w_.FFinAntig),
        f_.TPLIMITE, w_.wPagVac & 0xFF, f_.DIASANO, f_.DEBUG));
    const Antiguedad seniority = CalcAntiguedad(years, f_.DEBUG);
    w_.w_TAnt = seniority.w_TAnt;
    Trace(seniority.trace);
  }

  // VerificarEMR: the VLD setting (read once per run by blocks), then ContarDiasEMR.
  void VerificarEMR() {
    rs_.RUN.Filter2 = "SELECT * FROM VLD ";
    auto& vld = app_.t.VLD;
    std::unique_ptr<Cursor> rows;
    if (Status e = app_.reads.ReadRunWide(RTrim(rs_.RUN.Filter2), rows, VldRecord::kTable);
        !e.ok()) {
      StopOnRefusal(e);
    }
    vld.Take(std::move(rows));
    // Without a settings row the buffer keeps what it held.
    (void)NextRow(vld);
    // Needs the VLD buffer filled first, as the count takes SUMA_DIA from it.
    ContarDiasEMR();
  }

  // The days of the employee's earlier employments.
  void ContarDiasEMR() {
    f_.TIPCLDEMR = Cut(params_.Get("FRT:TipCldEMR"), 4);
    SqlStatement statement("SELECT * FROM EMR  WHERE  EMR.EMPLEADO = ");
    statement.Param(emp_.EMPLEADO).Text(" ORDER BY EMR.F_ANTIGUEDAD");
    // Measured before CutTo shortens the statement; afterwards a cut text could not be told from a
    // whole one.
    const bool whole = CharCount(statement.shown()) <= kFilterWidth;
    rs_.RUN.Filter2 = statement.CutTo(kFilterWidth).shown();
    auto& emr = app_.t.EMR;
    // A whole statement is read through app_.reads, which can answer from rows already at hand. A
    // cut one no longer matches that query and is sent by itself.
    if (whole) {
      static const EmployeeQuery kEarlier = {"EMR", "EMR.EMPLEADO",    "*", "",
                                             {},    "EMR.F_ANTIGUEDAD"};
      std::unique_ptr<Cursor> rows;
      if (Status e = app_.reads.Read(kEarlier, emp_.EMPLEADO, rows); !e.ok()) StopOnRefusal(e);
      emr.Take(std::move(rows));
    } else if (Status e = emr.Send(statement.TrimEnd()); !e.ok()) {
      // A code too long for the filter: the cut text goes as it stands.
      StopOnRefusal(e);
    }
    DiasEMR days(w_.DiasRetiros, emp_.F_ANTIGUEDAD, f_.TIPCLDEMR, app_.t.VLD.rec.SUMA_DIA);
    // Add does the work in the condition: the loop ends at the last row, or sooner when Add
    // returns false.
    while (NextRow(emr) && days.Add(emr.rec)) {
    }
    w_.DiasRetiros = days.DiasRetiros();
  }

  // CalcAntesDespues: type VU's other base, added to the total due.
  void AddOtherBase() {
    f_.AGROBASE = Cut(params_.Get("Frt:AgrOBase"), 4);
    // Without a group there is no other base, and the total stays as the formula left it.
    if (IsBlank(f_.AGROBASE)) return;
    // Hours per period over hours per day gives days: 240 over 8 is 30.
    w_.DIASPER = SafeDivide(app_.t.TNM.rec.Hrs_Per, app_.t.TNM.rec.Hrs_Dia);
    OtherBaseInput in;
    in.cambio = Cambio();
    in.hire = emp_.F_ANTIGUEDAD;
    in.tipcld = f_.TIPCLD;
    in.w_DD = w_.w_DD;
    in.DIASPER = w_.DIASPER;
    in.debug = f_.DEBUG != 0;
    // Each side writes its own window into FchIni and FchFin, so after both calls they hold the
    // later side's dates. The retro days were counted before this and are not affected.
    w_.ValorAntes = OtherBaseDailyValue(Side::kBefore, in);
    w_.ValorDespues = OtherBaseDailyValue(Side::kAfter, in);
    const OtherBase o =
        CalcAntesDespues(w_.ValorAntes, w_.ValorDespues, f_.FACTOR, r_.VLRTTLCPT, in);
    w_.ValorObase = o.ValorObase;
    r_.VLRTTLCPT = o.VLRTTLCPT;
    Trace(o.trace);
  }

  // One path for both sides: settle the window, sum the amounts paid in it, turn the sum into a
  // daily value. The side only selects which FRT fields keep the window's cut-off, days and
  // divisor.
  double OtherBaseDailyValue(Side side, const OtherBaseInput& in) {
    const OtherBaseWindow window = CalcOtherBaseWindow(params_, side, in);
    if (side == Side::kBefore) {
      f_.FCORTEANTES = window.corte;
      f_.DIASANTES = window.dias;
      f_.DIVANTES = window.divisor;
    } else {
      f_.FCORTEDESPUES = window.corte;
      f_.DIASDESPUES = window.dias;
      f_.DIVDESPUES = window.divisor;
    }
    w_.FchIni = window.FchIni;
    w_.FchFin = window.FchFin;
    Trace(window.trace);
    const double sum = PaidSum(RTrim(f_.AGROBASE), w_.FchIni, w_.FchFin, 0);
    const OtherBaseDaily daily = CalcOtherBaseDaily(window, side, sum, in);
    Trace(daily.trace);
    return daily.valor;
  }

  // PrepareConceptNovelty: false for a concept mode other than 1 to 3.
  bool ChooseNovelty() {
    NoveltyChoice choice =
        PrepareConceptNovelty(params_, rs_.LOC.TIPOLIQ, app_.t.PRT.rec.Cpt_Ret, r_.CONCEPTO);
    f_.NVADICIONAL = std::move(choice.NVADICIONAL);
    f_.AFECACU = std::move(choice.AFECACU);
    rs_.LOC.OPERACION = std::move(choice.OPERACION);
    // Blanked for each concept, so the ordinary novelty never carries the accumulation period of
    // an earlier one.
    rs_.NvAnoAcu = Fixed("", 4);
    rs_.NvMesAcu = Fixed("", 2);
    rs_.NvPerAcu = Fixed("", 2);
    if (!choice.ok) return false;
    rs_.LOC.CPTO = std::move(choice.CPTO);
    return true;
  }

  // The ordinary novelty and, when configured, the accumulation novelty.
  void WriteNovelties() {
    // Novelty fills the single NVN buffer and WriteNovelty gives it out, so the two must stay
    // paired: a second fill before the write would lose the first row.
    Novelty();
    WriteNovelty(rs_, app_);
    if (Upper(f_.AFECACU) != "S") return;
    Accumulation acc = AccumulationOf(params_);
    f_.ANOACU = std::move(acc.ANOACU);
    f_.MESACU = std::move(acc.MESACU);
    f_.PERACU = std::move(acc.PERACU);
    f_.CPTACU = std::move(acc.CPTACU);
    // The accumulation settings are stored either way; this only decides whether a second novelty
    // follows.
    if (!acc.wanted) return;
    rs_.NvAnoAcu = f_.ANOACU;
    rs_.NvMesAcu = f_.MESACU;
    rs_.NvPerAcu = f_.PERACU;
    // The second novelty repeats the first one's hours and amount. What changes is the operation,
    // the concept and the accumulation year, month and period.
    rs_.LOC.OPERACION = kOperationAccumulation;
    rs_.LOC.CPTO = f_.CPTACU;
    Novelty();
    WriteNovelty(rs_, app_);
    // Leaves CPTO at the PRT row's concept, not at the accumulation one.
    rs_.LOC.CPTO = Fixed(app_.t.PRT.rec.Cpt_Ret, 4);
  }

  // The NVN row of the novelty the run state holds now, into the NVN buffer.
  void Novelty() {
    NoveltyFigures n;
    n.period = &app_.GLO.period;
    n.emp = &emp_;
    // On a worker thread this number is provisional: the replay on the run's own thread puts in
    // the real one, so numbers follow the employees' order.
    n.secuencia = w_.NumNov;
    n.codprt = app_.t.PRT.rec.CODNOV;
    n.codcpr = app_.t.CPR.rec.CODNOV;
    n.concepto = rs_.LOC.CPTO;
    n.operacion = rs_.LOC.OPERACION;
    n.horas = rs_.LOC.HRSRETCPT;
    n.valor = r_.VLRRETCPT;
    n.fecha = rs_.RPT.DIAFIN;
    n.ano_acu = rs_.NvAnoAcu;
    n.mes_acu = rs_.NvMesAcu;
    n.per_acu = rs_.NvPerAcu;
    NoveltyRecord(n, app_.t.NVN.rec);
  }

  RunState& rs_;
  App& app_;
  FrtRecord& f_;
  WorkVars& w_;
  RtrRecord& r_;
  const EmpRecord& emp_;
  // Points into rs_.RTR_PARAMS, so that list must not be cleared or grown while the steps run.
  const ConceptParams& params_;
};

}  // namespace

// Yields once in 100 steps: the call that brings the count from 99 to 100 yields and sets it back
// to 0. The count is in the run state and so carries on across concepts and employees, and it
// advances even with no progress to yield to.
void YieldStep(RunState& rs) {
  rs.W.CntYield += 1;
  if (rs.W.CntYield >= 100) {
    if (rs.progress) rs.progress->Yield();
    rs.W.CntYield = 0;
  }
}

// The row is copied before ConceptSteps is made, because its constructor looks up parameters by
// RTR.CONCEPTO. The steps change the copy, so RTR_LIST stays fit for the next employee. IdxCpt
// must be from 1 to the list's size.
ConceptEnd ProcesarConcepto(RunState& rs, App& app) {
  rs.RTR = rs.RTR_LIST[static_cast<std::size_t>(rs.W.IdxCpt - 1)];
  return ConceptSteps(rs, app).Run();
}

}  // namespace tavir
