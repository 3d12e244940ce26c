// Retro window and day counts: the configured window (default: the report's range), replaced by
// the employee's vacation span for the vacation types (verificar_vacaciones.h, with the read of
// the vacations between), split at the salary-change date into the days before (w_DA$) and the
// days from the change to the end (w_DD$), calendar or commercial.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/concept_params.h"
#include "state/run_records.h"
#include "state/trace_lines.h"

namespace tavir {

struct RetroWindow {
  std::string VERFECHVA;                  // FRT: S, the vacations come from the history HVA
  std::int32_t FFINRTR = 0, FINIRTR = 0;  // FRT: the window
  double FchIni = 0, FchFin = 0;          // the window in force
  // The vacation types (V, VU, VN, BV) take the window from the employee's vacations, with
  // their parameters (FRT:VALFVAC, FRT:VERFSALR).
  bool vacation = false;
  std::string VALFVAC, VERFSALR;
  bool from_history() const;  // VERFECHVA is S: HVA, else VAC
  TraceLines trace;
};

// The retro window of a concept of type `tprtr` ("Frt:VerFecHVA", "Frt:FFinRtr", "Frt:FIniRtr";
// "Frt:ValFVac", "Frt:VerFSalR" for the vacation types) with the report's range `rpt`; `cambio`
// is the salary change, for the trace.
RetroWindow CalcPeriodoRtr(const ConceptParams& params, std::string_view tprtr,
                           const RptRecord& rpt, std::int32_t cambio, bool debug);

// True for the vacation types; trailing blanks are ignored, leading blanks count.
bool IsVacationType(std::string_view tprtr);

struct RetroDays {
  double w_DA = 0;  // days before the change
  double w_DD = 0;  // days from the change to the window's end, both counted
  TraceLines trace;
};

// The days of the window from `ini` to `fin` before and after the change `cambio`, in
// commercial days for the calendar type C.
RetroDays ContarDiasRtr(double ini, double fin, std::int32_t cambio, std::string_view tipcld,
                        bool debug);

}  // namespace tavir
