/*
 * Sets a run up from the payroll parameters already in the PRT buffer: its concept list, then the
 * check of its payroll type, then its dates. Which of Cpt_Ret and Agrup_CPT are filled in decides
 * both the list and LOC.TIPOLIQ. The table buffers in App are shared, so each lookup overwrites
 * the row the last one left, and what is needed from a row is copied out first.
 */
#include "run/preparar_corrida.h"

#include "outside/base/stop.h"
#include "run/terminar_corrida.h"
#include "state/run_reads.h"
#include "state/trace_labels.h"
#include "state/trace_log.h"

namespace tavir {
namespace {

// Fetches the calendar row of one period into the CPR buffer; a missing row leaves it cleared.
void FetchPeriod(App& app, const std::string& ano, const std::string& mes, const std::string& prd) {
  auto& cpr = app.t.CPR;
  cpr.Clear();
  cpr.rec.TIPO_NOM = app.GLO.period.tipo;
  cpr.rec.CLASE_NOM = app.GLO.period.clase;
  cpr.rec.ANO = ano;
  cpr.rec.MES = mes;
  cpr.rec.PRD = prd;
  // The key fields set above would otherwise stay in the buffer. A missing period does not stop
  // the run here: its dates are simply those of a cleared record.
  if (!FetchRow(cpr)) cpr.Clear();
}

// The code comes from the caller and the rest from the CPT row, which must already be fetched for
// that same concept.
RtrRecord ConceptRow(const std::string& concepto, const CptRecord& cpt) {
  RtrRecord row;
  row.CONCEPTO = Fixed(concepto, 4);
  row.DESCRIPCION = Fixed(cpt.DESCRIPCION, 30);
  row.FCTBSC = cpt.FCTBSC;
  return row;
}

// Ends the run as well as showing the message, so the caller has to return false straight after
// it.
void StopMessage(RunState& rs, App& app, const std::string& caption, const std::string& text) {
  app.boxes.Show(caption, text);
  TerminarCorrida(rs, app);
}

}  // namespace

bool PrepararCorrida(RunState& rs, App& app) {
  const PrtRecord& prt = app.t.PRT.rec;
  // Stays kNone when both Cpt_Ret and Agrup_CPT are blank; setup then goes on without adding a
  // concept.
  rs.LOC.TIPOLIQ = ConceptMode::kNone;
  if (rs.RUN.Debug)
    WriteTrace(app, trace::kCptRet + prt.Cpt_Ret + trace::kAgrupCpt + prt.Agrup_CPT);

  if (!IsBlank(prt.Cpt_Ret)) {
    auto& cpt = app.t.CPT;
    cpt.Clear();
    cpt.rec.CONCEPTO = prt.Cpt_Ret;
    if (!FetchRow(cpt)) {
      StopMessage(rs, app, RTrim(prt.Cpt_Ret), "Concepto no Definido");
      return false;
    }
    if (!IsBlank(prt.Agrup_CPT)) {
      // With a grouping, the retroactive concept is only checked to exist and is not added itself.
      // Loading the group reuses the CPT buffer, so the row just fetched is gone afterwards.
      // TIPOLIQ is set after the load, so the lines traced during it still show kNone.
      CargarConceptosGrupo(rs, app);
      rs.LOC.TIPOLIQ = ConceptMode::kGroupUnderRetroConcept;
    } else {
      rs.RTR = ConceptRow(prt.Cpt_Ret, cpt.rec);
      rs.AddConcept(rs.RTR);
      rs.LOC.TIPOLIQ = ConceptMode::kRetroConceptOnly;
    }
  } else if (!IsBlank(prt.Agrup_CPT)) {
    CargarConceptosGrupo(rs, app);
    rs.LOC.TIPOLIQ = ConceptMode::kGroupUnderOwnConcepts;
  }

  auto& tnm = app.t.TNM;
  tnm.Clear();
  tnm.rec.TIPO_NOM = app.GLO.period.tipo;
  if (!FetchRow(tnm)) {
    StopMessage(rs, app, "Envio Generado", "Tipo de Nomina no Definido");
    return false;
  }
  // Salaries are divided by hours per day and days per month: a type without them cannot be run.
  if (!(tnm.rec.Hrs_Dia > 0) || !(tnm.rec.Dias_Mes > 0)) {
    // Written as !(x > 0), the test stops negative values as well as zero.
    StopMessage(rs, app, "En Parametros", "Tipo de Nomina sin Horas por Dia o Dias por Mes");
    return false;
  }

  // The window runs from the start of the first period to the end of the last. Each date is copied
  // before the next FetchPeriod clears the buffer.
  FetchPeriod(app, prt.ANO_INI, prt.MES_INI, prt.PRD_INI);
  rs.RPT.FCHINI = app.t.CPR.rec.F_INICIO;
  FetchPeriod(app, prt.ANO_FIN, prt.MES_FIN, prt.PRD_FIN);
  rs.RPT.FCHFNL = app.t.CPR.rec.F_FIN;
  if (rs.RUN.Debug) {
    WriteTrace(app, trace::kRptFchIni + TraceDate(rs.RPT.FCHINI) + trace::kRptFchFnl +
                        TraceDate(rs.RPT.FCHFNL) + trace::kLocTpfil + RTrim(rs.LOC.TPFIL) +
                        trace::kPrtNomina + RTrim(prt.Nomina));
  }
  // Fetched last, so the CPR buffer holds the run's own period, not an end of the window, when
  // setup returns.
  FetchPeriod(app, app.GLO.period.ano, app.GLO.period.mes, app.GLO.period.prd);
  rs.RPT.DIAINI = app.t.CPR.rec.F_INICIO;
  rs.RPT.DIAFIN = app.t.CPR.rec.F_FIN;
  rs.W.NumNov = 1;
  if (rs.RUN.Debug) {
    WriteTrace(app, trace::kRptDiaIni + TraceDate(rs.RPT.DIAINI) + trace::kRptDiaFin +
                        TraceDate(rs.RPT.DIAFIN));
  }
  return true;
}

void CargarConceptosGrupo(RunState& rs, App& app) {
  const PrtRecord& prt = app.t.PRT.rec;
  // Ordered by concept, so the list is filled in the order of the codes; the comparison with a
  // blank leaves out rows without a concept.
  SqlStatement statement;
  statement.Text(" SELECT * FROM CAD  WHERE  CAD.AGRUPACION = ")
      .Param(prt.Agrup_CPT)
      .Text(" AND  CAD.CONCEPTO   > ")
      .Param(" ")
      .Text(" ORDER BY CAD.CONCEPTO")
      .CutTo(kFilterWidth);
  rs.LOC.FILTER = statement.shown();
  auto& cad = app.t.CAD;
  if (Status e = cad.Send(statement.TrimEnd()); !e.ok()) {
    StopOnRefusal(e, "CAD");
  }
  while (NextRow(cad)) {
    if (IsBlank(cad.rec.CONCEPTO)) continue;
    auto& cpt = app.t.CPT;
    cpt.Clear();
    cpt.rec.CONCEPTO = cad.rec.CONCEPTO;
    // A concept of the group that CPT does not hold is passed over without a message, whereas a
    // missing Cpt_Ret stops the run.
    if (!FetchRow(cpt)) continue;
    // RTR is a single shared record: after the loop it holds the last concept added.
    rs.RTR = ConceptRow(cad.rec.CONCEPTO, cpt.rec);
    rs.AddConcept(rs.RTR);
    if (rs.RUN.Debug) {
      WriteTrace(app, trace::kRtrConceptoList + rs.RTR.CONCEPTO + trace::kRtrDescripcion +
                          rs.RTR.DESCRIPCION + trace::kRtrFctBsc + TraceReal(rs.RTR.FCTBSC) +
                          trace::kLocTipoLiq + TraceInt(static_cast<int>(rs.LOC.TIPOLIQ)));
    }
  }
}

}  // namespace tavir
