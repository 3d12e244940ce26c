/*
 * Chooses the concept and operation code a novelty is stored under, reads the accumulation
 * settings, and copies finished figures into a row. The first two steps only read parameters;
 * their results reach NoveltyRecord through the NoveltyFigures the caller fills in.
 */
#include "methods/novelty_figures.h"

#include "outside/base/text.h"

namespace tavir {

NoveltyChoice PrepareConceptNovelty(const ConceptParams& params, ConceptMode mode,
                                    std::string_view cpt_ret, std::string_view concepto) {
  NoveltyChoice c;
  c.NVADICIONAL = Fixed(params.Get("Frt:NvAdicional"), 4);
  c.AFECACU = Fixed(params.Get("Frt:AfecACU"), 1);
  c.OPERACION = Fixed("", 1);
  if (SameText(c.NVADICIONAL, "S")) c.OPERACION = kOperationAdditional;
  switch (mode) {
    case ConceptMode::kGroupUnderRetroConcept:
    case ConceptMode::kRetroConceptOnly:
      c.CPTO = Fixed(cpt_ret, 4);
      c.ok = true;
      break;
    case ConceptMode::kGroupUnderOwnConcepts:
      c.CPTO = std::string(concepto);
      c.ok = true;
      break;
    // CPTO stays empty and ok stays false here, so ok must be checked before CPTO is used.
    case ConceptMode::kNone:
      break;
  }
  return c;
}

Accumulation AccumulationOf(const ConceptParams& params) {
  Accumulation a;
  a.ANOACU = Fixed(params.Get("Frt:AnoAcu"), 4);
  a.MESACU = Fixed(params.Get("Frt:MesAcu"), 2);
  a.PERACU = Fixed(params.Get("Frt:PerAcu"), 2);
  a.CPTACU = Fixed(params.Get("Frt:CptAcu"), 4);
  // One blank part is enough to drop the accumulation: year, month and period without a concept
  // give false. AFECACU is not looked at here.
  a.wanted = !IsBlank(a.ANOACU) && !IsBlank(a.MESACU) && !IsBlank(a.PERACU) && !IsBlank(a.CPTACU);
  return a;
}

void NoveltyRecord(const NoveltyFigures& f, NvnRecord& n) {
  // Both emp and period start as null and are dereferenced unchecked, so the caller must set them
  // first.
  const EmpRecord& emp = *f.emp;
  n.TIPO_NOM = f.period->tipo;
  n.CLASE_NOM = f.period->clase;
  n.SECUENCIA = f.secuencia;
  n.CODPRT = f.codprt;
  n.ANO = f.period->ano;
  n.MES = f.period->mes;
  n.PRD = f.period->prd;
  n.EMPLEADO = emp.EMPLEADO;
  n.CONCEPTO = f.concepto;
  n.HORAS = f.horas;
  n.VALOR = f.valor;
  n.FECHA1 = f.fecha;
  n.ATRIB6 = emp.ATRIB6;
  n.ATRIB2 = emp.ATRIB2;
  n.ATRIB5 = emp.ATRIB5;
  n.CODCPR = f.codcpr;
  // A blank operation code is stored as a blank text, never as NULL.
  n.OPERACION = f.operacion;
  // The same day fills FECHA1 and FECHA2.
  n.FECHA2 = f.fecha;
  n.ANO_ACU = f.ano_acu;
  n.MES_ACU = f.mes_acu;
  n.PER_ACU = f.per_acu;
  n.ATRIB1 = emp.ATRIB1;
  n.ATRIB3 = emp.ATRIB3;
  n.ATRIB4 = emp.ATRIB4;
  n.ATRIB7 = emp.ATRIB7;
  n.ATRIB8 = emp.ATRIB8;
}

}  // namespace tavir
