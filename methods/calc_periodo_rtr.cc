/*
 * Settles the retro window and counts its days on each side of the salary change. The counts in
 * w_DA and w_DD are the day figures that CalcValorRtr multiplies by the old and new daily
 * salaries, so this has to run before it.
 */
#include "methods/calc_periodo_rtr.h"

#include "methods/day_counts.h"
#include "methods/verificar_vacaciones.h"
#include "outside/base/decimal.h"
#include "state/concept_param.h"
#include "state/trace_log.h"

namespace tavir {
namespace {

bool IsVacationType(const std::string& tprtr) {
  // Trailing blanks are ignored, leading blanks count: " V" is not a vacation type.
  const std::string code = Upper(RTrim(tprtr));
  return code == "V" || code == "VU" || code == "VN" || code == "BV";
}

}  // namespace

void CalcPeriodoRtr(RunState& rs, App& app) {
  FrtRecord& f = rs.FRT;
  WorkVars& w = rs.W;
  f.VERFECHVA = Cut(ConceptParam(rs, app, "Frt:VerFecHVA"), 4);
  f.FFINRTR = ParseWhole(ConceptParam(rs, app, "Frt:FFinRtr"));
  if (f.FFINRTR <= 0) f.FFINRTR = rs.RPT.FCHFNL;
  f.FINIRTR = ParseWhole(ConceptParam(rs, app, "Frt:FIniRtr"));
  if (f.FINIRTR <= 0) f.FINIRTR = rs.RPT.FCHINI;
  w.FchIni = f.FINIRTR;
  w.FchFin = f.FFINRTR;
  if (f.DEBUG) {
    WriteTrace(app, " Fecha Inicial " + TraceDate(w.FchIni) + " Fecha Final " +
                        TraceDate(w.FchFin) + " Fecha Cambio " + TraceDate(app.GLO.W_F_CAMBIO) +
                        " Frt:TpRtr " + f.TPRTR + " Frt:VerFecHVA " + f.VERFECHVA);
  }
  if (IsVacationType(f.TPRTR)) {
    f.VALFVAC = Cut(ConceptParam(rs, app, "Frt:ValFVac"), 4);
    f.VERFSALR = Cut(ConceptParam(rs, app, "Frt:VerFSalR"), 4);
    if (Upper(RTrim(f.VERFECHVA)) == "S") {
      VerificarHVA(rs, app);
    } else {
      VerificarVAC(rs, app);
    }
    // Leaves before the day counts are computed here, so fvac has to be looked at before w_DA and
    // w_DD are relied on.
    if (w.fvac == 0) return;
  }
  const std::int32_t cambio = app.GLO.W_F_CAMBIO;
  // Taken from FchIni and FchFin rather than FINIRTR and FFINRTR, because the vacation step may
  // have replaced the window.
  const std::int32_t ini = TruncateToInt(w.FchIni), fin = TruncateToInt(w.FchFin);
  if (IsCommercialCalendar(f.TIPCLD)) {
    w.w_DA = CommercialDifference(ini, cambio);
    w.w_DD = CommercialDifference(cambio, fin) + 1;
  } else {
    // The change day counts as a day after: a window from 100 to 120 with the change on 110 gives
    // 10 days before and 11 after, 21 in all. A change on 90 gives -10 and 31, which still add up
    // to 21.
    w.w_DA = static_cast<double>(cambio) - ini;
    w.w_DD = static_cast<double>(fin) - cambio + 1;
  }
  if (f.DEBUG) {
    WriteTrace(app, " Dias Despues " + TraceReal(w.w_DD) + " Dias Antes " + TraceReal(w.w_DA) +
                        " Fecha Inicial " + TraceDate(w.FchIni) + " Fecha Final " +
                        TraceDate(w.FchFin) + " Fecha Cambio " + TraceDate(cambio));
  }
}

}  // namespace tavir
