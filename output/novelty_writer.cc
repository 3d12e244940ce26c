#include "output/novelty_writer.h"

#include <cmath>

#include "state/concept_param.h"

namespace tavir {

bool PrepareConceptNovelty(RunState& rs, App& app) {
  rs.FRT.NVADICIONAL = Fixed(ConceptParam(rs, app, "Frt:NvAdicional"), 4);
  rs.FRT.AFECACU = Fixed(ConceptParam(rs, app, "Frt:AfecACU"), 1);
  rs.LOC.OPERACION = Fixed("", 1);
  rs.NvAnoAcu = Fixed("", 4);
  rs.NvMesAcu = Fixed("", 2);
  rs.NvPerAcu = Fixed("", 2);
  if (SameText(rs.FRT.NVADICIONAL, "S")) rs.LOC.OPERACION = "2";
  switch (rs.LOC.TIPOLIQ) {
    case 1:
    case 2:
      rs.LOC.CPTO = Fixed(app.t.PRT.rec.Cpt_Ret, 4);
      return true;
    case 3:
      rs.LOC.CPTO = rs.RTR.CONCEPTO;
      return true;
    default:
      return false;
  }
}

void WriteConceptNovelties(RunState& rs, App& app) {
  WriteNovelty(rs, app);
  if (Upper(rs.FRT.AFECACU) != "S") return;
  FrtRecord& f = rs.FRT;
  f.ANOACU = Fixed(ConceptParam(rs, app, "Frt:AnoAcu"), 4);
  f.MESACU = Fixed(ConceptParam(rs, app, "Frt:MesAcu"), 2);
  f.PERACU = Fixed(ConceptParam(rs, app, "Frt:PerAcu"), 2);
  f.CPTACU = Fixed(ConceptParam(rs, app, "Frt:CptAcu"), 4);
  if (IsBlank(f.ANOACU) || IsBlank(f.MESACU) || IsBlank(f.PERACU) || IsBlank(f.CPTACU)) return;
  rs.NvAnoAcu = f.ANOACU;
  rs.NvMesAcu = f.MESACU;
  rs.NvPerAcu = f.PERACU;
  rs.LOC.OPERACION = "5";
  rs.LOC.CPTO = f.CPTACU;
  WriteNovelty(rs, app);
  rs.LOC.CPTO = Fixed(app.t.PRT.rec.Cpt_Ret, 4);
}

void ShowNoveltyRefusal(RunState& rs, App& app, const Status& refusal) {
  app.boxes.Show("", "Error " + refusal.text + " - " + std::to_string(refusal.code));
  // Said here and counted, so that every refused novelty is reported in one pass and the run
  // then takes back the others instead of completing without them.
  if (rs.failed_novelties++ == 0) rs.failed_novelty_fault = refusal.fault;
}

void WriteNovelty(RunState& rs, App& app) {
  auto& nvn = app.t.NVN;
  const EmpRecord& emp = app.t.EMP.rec;
  nvn.Clear();
  NvnRecord& n = nvn.rec;
  n.TIPO_NOM = app.GLO.TIPO_NOM;
  n.CLASE_NOM = app.GLO.CLASE_NOM;
  n.SECUENCIA = rs.W.NumNov;
  n.CODPRT = app.t.PRT.rec.CODNOV;
  n.ANO = app.GLO.ANO;
  n.MES = app.GLO.MES;
  n.PRD = app.GLO.PRD;
  n.EMPLEADO = emp.EMPLEADO;
  n.CONCEPTO = rs.LOC.CPTO;
  n.HORAS = rs.LOC.HRSRETCPT;
  n.VALOR = rs.RTR.VLRRETCPT;
  n.FECHA1 = rs.RPT.DIAFIN;
  n.ATRIB6 = emp.ATRIB6;
  n.ATRIB2 = emp.ATRIB2;
  n.ATRIB5 = emp.ATRIB5;
  n.CODCPR = app.t.CPR.rec.CODNOV;
  // A blank operation code is stored as a blank text, never as NULL.
  n.OPERACION = rs.LOC.OPERACION;
  n.FECHA2 = rs.RPT.DIAFIN;
  n.ANO_ACU = rs.NvAnoAcu;
  n.MES_ACU = rs.NvMesAcu;
  n.PER_ACU = rs.NvPerAcu;
  n.ATRIB1 = emp.ATRIB1;
  n.ATRIB3 = emp.ATRIB3;
  n.ATRIB4 = emp.ATRIB4;
  n.ATRIB7 = emp.ATRIB7;
  n.ATRIB8 = emp.ATRIB8;
  // Only positive, finite amounts are paid.
  if (!(n.VALOR > 0) || !std::isfinite(n.VALOR) || !std::isfinite(n.HORAS)) return;
  if (app.writes_withheld) {
    // A dry run on a database that cannot be written: counted as the add it would be.
  } else if (Status e = nvn.Add(); !e.ok()) {
    ShowNoveltyRefusal(rs, app, e);
  } else {
    // Rows kept for a block count as added; a refusal when the block is written makes the run
    // take back its novelties, journal included.
    if (rs.kept_lines) rs.kept_lines->KeepNovelty(n);
    if (app.novelty_capture) app.novelty_capture->push_back(n);
  }
  app.GLO.NUMERO += 1;
  app.GLO.VALORES += n.VALOR;
  app.GLO.HORAS += n.HORAS;
  if (n.OPERACION == "5") {
    app.counts.accumulation_novelties += 1;
    app.counts.accumulation_total += n.VALOR;
  }
  rs.W.NumNov += 1;
}

}  // namespace tavir
