// The novelty's figures: the concept and operation code of a concept's novelty by the concept
// mode, the accumulation novelty's period and concept when the concept asks for one, and the NVN
// row of a novelty from its values. The novelty writer (output/novelty_writer.h) adds the rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "outside/db/records.h"
#include "state/concept_params.h"
#include "state/payroll_period.h"
#include "state/run_records.h"

namespace tavir {

struct NoveltyChoice {
  std::string NVADICIONAL;  // FRT
  std::string AFECACU;      // FRT
  std::string OPERACION;    // LOC: kOperationOrdinary, or kOperationAdditional
  std::string CPTO;         // LOC: the novelty's concept
  bool ok = false;          // false for a mode other than 1 to 3 (the employee then ends)
};

// PrepareConceptNovelty: the novelty of concept `concepto` ("Frt:NvAdicional", "Frt:AfecACU"):
// under the retroactive concept `cpt_ret` in modes 1 and 2, under its own in mode 3.
NoveltyChoice PrepareConceptNovelty(const ConceptParams& params, ConceptMode mode,
                                    std::string_view cpt_ret, std::string_view concepto);

struct Accumulation {
  std::string ANOACU, MESACU, PERACU, CPTACU;  // FRT
  bool wanted = false;                         // all four are given
};

// The accumulation novelty of a concept whose Frt:AfecACU is S ("Frt:AnoAcu", "Frt:MesAcu",
// "Frt:PerAcu", "Frt:CptAcu").
Accumulation AccumulationOf(const ConceptParams& params);

// The values a novelty is made of.
struct NoveltyFigures {
  const PayrollPeriod* period = nullptr;       // GLO:TIPO_NOM .. GLO:PRD
  const EmpRecord* emp = nullptr;              // the employee (code and attributes)
  std::int32_t secuencia = 0;                  // the run's next novelty number
  std::string_view codprt, codcpr;             // PRT:CODNOV, CPR:CODNOV
  std::string_view concepto, operacion;        // LOC:CPTO, LOC:OPERACION
  double horas = 0, valor = 0;                 // LOC:HRSRETCPT, RTR:VLRRETCPT
  std::int32_t fecha = 0;                      // RPT:DIAFIN, the last day of the run's period
  std::string_view ano_acu, mes_acu, per_acu;  // the accumulation's period, blank otherwise
};

// The NVN row of a novelty, into `n` (every field; a buffer reused row after row keeps its room).
void NoveltyRecord(const NoveltyFigures& f, NvnRecord& n);

}  // namespace tavir
