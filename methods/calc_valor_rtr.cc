#include "methods/calc_valor_rtr.h"

#include "methods/calc_antes_despues.h"
#include "methods/calc_antiguedad.h"
#include "outside/base/decimal.h"
#include "state/concept_param.h"
#include "state/trace_log.h"

namespace tavir {
namespace {

void LeerFactores(RunState& rs, App& app) {
  FrtRecord& f = rs.FRT;
  f.FACTORPGD = ParseDivided(ConceptParam(rs, app, "Frt:FactorPgd"), 2);
  if (!(f.FACTORPGD > 0)) f.FACTORPGD = 1;
  f.FACTOR = ParseDivided(ConceptParam(rs, app, "Frt:Factor"), 3);
  if (!(f.FACTOR > 0)) f.FACTOR = rs.RTR.FCTBSC;
  if (!(f.FACTOR > 0)) f.FACTOR = 1;
  f.FACTDIASPAG = ParseDivided(ConceptParam(rs, app, "Frt:FactDiasPag"), 2);
  f.FACTDIASPER = ParseDivided(ConceptParam(rs, app, "Frt:FactDiasPer"), 2);
}

void TraceTotalPV(RunState& rs, App& app) {
  if (!rs.FRT.DEBUG) return;
  WriteTrace(app, " VALOR ACTUAL " + TraceReal(rs.RTR.VLRTTLCPT) + " SALARIO DIA ACTUAL " +
                      TraceReal(rs.W.SlrDiaAct) + " VALOR PAGADO " + TraceReal(rs.RTR.VLRPGDCPT) +
                      " SALARIO DIA ANTER  " + TraceReal(rs.W.SlrDiaAnt) + " Frt:Factor " +
                      TraceReal(rs.FRT.FACTOR));
}

// Percentage of the seniority row, 0 when no row applies.
double SeniorityPercent(RunState& rs, App& app) {
  CalcAntiguedad(rs, app);
  if (rs.W.w_TAnt <= 0) app.t.TAG.rec.PORCENTAJE = 0;
  return app.t.TAG.rec.PORCENTAJE;
}

}  // namespace

RetroAnswer CalcValorRtr(RunState& rs, App& app) {
  RtrRecord& r = rs.RTR;
  WorkVars& w = rs.W;
  const std::string code = Upper(RTrim(rs.FRT.TPRTR));
  if ((code == "VN" || code == "BV") && !(r.VLRPGDCPT > 0)) return RetroAnswer::kEndEmployee;

  LeerFactores(rs, app);
  r.FCTBSC = rs.FRT.FACTOR;
  const double ant = w.SlrDiaAnt, act = w.SlrDiaAct, hd = app.t.TNM.rec.Hrs_Dia;
  const double f = rs.FRT.FACTOR, da = w.w_DA, dd = w.w_DD;
  const double pag = r.VLRPGDCPT, hpag = r.HORPGDCPT;

  if (code == "V" || code == "DF") {
    r.HORANTCPT = da * hd;
    r.HORACTCPT = dd * hd;
    r.VLRTTLCPT = (da * ant + dd * act) * f;
  } else if (code == "VU") {
    r.HORANTCPT = 0;
    r.HORACTCPT = dd * hd;
    r.VLRTTLCPT = (act - ant) * dd * f;
    CalcAntesDespues(rs, app);
  } else if (code == "VN") {
    r.HORANTCPT = da * hd;
    r.HORACTCPT = dd * hd;
    r.HORPGDCPT = w.PagoHoras;
    r.VLRPGDCPT = r.HORPGDCPT * r.SLRANT * f;
    r.VLRTTLCPT = (da * ant + dd * act) * f;
    if (rs.FRT.DEBUG) {
      WriteTrace(app, " Valor Total " + TraceReal(r.VLRTTLCPT) + " w_DA$ " + TraceReal(w.w_DA) +
                          " Rtr:HorAntCpt " + TraceReal(r.HORANTCPT) + " w_DD$ " +
                          TraceReal(w.w_DD) + " rtr:HorActCpt " + TraceReal(r.HORACTCPT) +
                          " rtr:SlrAct " + TraceReal(r.SLRACT) + " SlrDiaAct$ " +
                          TraceReal(w.SlrDiaAct) + " Valor Pagado " + TraceReal(r.VLRPGDCPT) +
                          " Horas pagadas " + TraceReal(r.HORPGDCPT) + " Frt:Factor " +
                          TraceReal(rs.FRT.FACTOR) + " rtr:SlrAnt " + TraceReal(r.SLRANT));
    }
  } else if (code == "H") {
    r.HORANTCPT = 0;
    r.HORACTCPT = rs.FRT.FACTDIASPAG;
    r.VLRTTLCPT = (act - ant) * f;
  } else if (code == "P") {
    r.HORANTCPT = 0;
    r.HORACTCPT = rs.FRT.FACTORPGD;
    r.VLRTTLCPT = pag * rs.FRT.FACTORPGD + pag;
  } else if (code == "T") {
    const double pct = SeniorityPercent(rs, app);
    r.HORANTCPT = da * hd;
    r.HORACTCPT = dd * hd;
    r.VLRTTLCPT = pct / 100 * (da * ant + dd * act) * rs.FRT.FCTINT / 100 * f;
  } else if (code == "TN") {
    const double pct = SeniorityPercent(rs, app);
    r.HORANTCPT = 0;
    r.HORACTCPT = pct / 100;
    r.VLRPGDCPT = 0;
    r.VLRTTLCPT = pct / 100 * (act - ant) * (da + dd) * rs.FRT.FCTINT / 100 * f;
  } else if (code == "DS") {
    r.HORANTCPT = da * hd;
    r.HORACTCPT = dd * hd;
    r.VLRPGDCPT = 0;
    r.VLRTTLCPT = (act - ant) * (da + dd) * f;
  } else if (code == "DD") {
    r.HORANTCPT = da * hd;
    r.HORACTCPT = 0;
    r.VLRPGDCPT = 0;
    r.VLRTTLCPT = (act - ant) * da * f;
  } else if (code == "HE") {
    r.HORANTCPT = 0;
    r.HORACTCPT = 0;
    r.VLRTTLCPT = pag * f / 10;
  } else if (code == "PV") {
    r.HORANTCPT = 0;
    r.HORACTCPT = 0;
    // A daily salary before of 0 gives 0 rather than an infinite ratio.
    r.VLRTTLCPT = SafeDivide(act * pag, ant) * f;
    TraceTotalPV(rs, app);
  } else if (code == "BV") {
    w.TotalPago = pag;
    // Paid value per paid day (hours paid over hours per day), times the days after the change.
    const double paid_days = SafeDivide(hpag, hd);
    r.VLRPGDCPT = SafeDivide(pag, paid_days) * dd * f;
    if (rs.FRT.DEBUG) {
      WriteTrace(app, " Valor pagado actual " + TraceReal(r.VLRPGDCPT) + " total pago " +
                          TraceReal(w.TotalPago) + " horas total pagadas " +
                          TraceReal(r.HORPGDCPT) + " w_DD$ " + TraceReal(w.w_DD) + " TNM:Hrs_Dia " +
                          TraceReal(hd) + " rtr:HorPgdCpt " + TraceReal(r.HORPGDCPT));
    }
    r.VLRTTLCPT = SafeDivide(act * r.VLRPGDCPT, ant) * f;
    TraceTotalPV(rs, app);
  } else if (code == "CW") {
    r.HORANTCPT = 0;
    r.HORACTCPT = dd * hd;
    r.VLRPGDCPT = 0;
    r.VLRTTLCPT = dd * (act - ant) * f;
  } else {
    r.HORANTCPT = 0;
    r.HORACTCPT = hpag;
    r.VLRTTLCPT = SafeDivide(hpag, hd) * act * f;
    if (rs.FRT.DEBUG) {
      WriteTrace(app, " rtr:HorPgdCpt " + TraceReal(r.HORPGDCPT) + " TNM:Hrs_Dia " + TraceReal(hd) +
                          " Slr_Act_Dia " + TraceReal(w.SlrDiaAct) + " Frt:Factor " +
                          TraceReal(rs.FRT.FACTOR) + " Rtr:VlrTtlCpt " + TraceReal(r.VLRTTLCPT) +
                          " Frt:TpRtr - No esta en la lista " + rs.FRT.TPRTR);
    }
  }

  r.VLRTTLCPT = RoundHalfAwayFromZero(r.VLRTTLCPT, 0);
  rs.LOC.HRSRETCPT = RoundHalfAwayFromZero(r.HORANTCPT + r.HORACTCPT, 2);
  r.VLRRETCPT = r.VLRTTLCPT - r.VLRPGDCPT;
  if (rs.FRT.DEBUG) {
    WriteTrace(app, " Valor Total " + TraceReal(r.VLRTTLCPT) + " Valor Pagado " +
                        TraceReal(r.VLRPGDCPT) + " Valor Retrocactivo " + TraceReal(r.VLRRETCPT) +
                        " Frt:Factor " + TraceReal(rs.FRT.FACTOR) + " Frt:TpRtr " + rs.FRT.TPRTR);
  }
  if (!(r.VLRRETCPT > 0)) return RetroAnswer::kSkip;
  if (!(rs.FRT.FACTDIASPER > 0)) rs.FRT.FACTDIASPER = app.t.TNM.rec.Dias_Mes;
  w.FactDias = 1;
  if (rs.FRT.FACTDIASPAG > 0) w.FactDias = SafeDivide(rs.FRT.FACTDIASPAG, rs.FRT.FACTDIASPER);
  r.VLRRETCPT = RoundHalfAwayFromZero(r.VLRRETCPT * w.FactDias, 0);
  return RetroAnswer::kGoOn;
}

}  // namespace tavir
