// Seniority factor for types "T" and "TN": the effective seniority date (the hire date moved back
// by the days of earlier employments when asked, verificar_emr.h), and the seniority-table lookup
// (O_TBTAG, whose row leaves its percentage in the TAG buffer); w_TAnt# is the lookup's result
// without its fraction. Plain steps around the caller's reads: the start, then (after the earlier
// employments) the dates the lookup takes, then the years it gave.
#pragma once

#include <cstdint>
#include <string>

#include "state/concept_params.h"
#include "state/trace_lines.h"

namespace tavir {

struct AntiguedadStart {
  double FCTINT = 0;      // FRT
  std::string TABLAANTG;  // FRT: blank, no seniority (and no more steps)
  std::string TIPO_CTL;   // FRT
  double DIASANO = 0;     // FRT
  std::string VEREMR;     // FRT: S, the earlier employments are counted (verificar_emr.h)
  double FchAntig = 0, FchCumpl = 0, FIniAntig = 0, FFinAntig = 0;
  bool table() const;         // a seniority table is named
  bool earlier_jobs() const;  // VEREMR is S
  TraceLines trace;
};

// "FRT:FctInt", "FRT:TablaAntg", "FRT:Tipo_ctl", "FRT:DiasAno", "FRT:VerEMR" for the retro window
// FINIRTR to FFINRTR and the hire date `hire`.
AntiguedadStart CalcAntiguedadStart(const ConceptParams& params, std::int32_t finirtr,
                                    std::int32_t ffinrtr, std::int32_t hire, bool debug);

struct AntiguedadDates {
  std::string TPLIMITE;               // FRT
  double FchAntig = 0, FchCumpl = 0;  // moved back by the earlier employments' days
  TraceLines trace;
};

// The dates the lookup takes, with `dias_retiros` days of earlier employments, in commercial
// days for the calendar type C ("FRT:Tplimite").
AntiguedadDates CalcAntiguedadDates(const ConceptParams& params, const AntiguedadStart& start,
                                    double dias_retiros, std::string_view tipcld,
                                    std::int32_t ffinrtr, std::int32_t wpagvac, bool debug);

struct Antiguedad {
  std::int32_t w_TAnt = 0;  // whole years of seniority; 0 without a row
  TraceLines trace;
};

// The whole years of the lookup's result `years`.
Antiguedad CalcAntiguedad(double years, bool debug);

}  // namespace tavir
