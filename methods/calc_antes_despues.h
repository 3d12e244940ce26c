// Before/after split for type "VU": the daily value of an other-base concept group over a window
// before the salary change is compared with its daily value over a window after it; the positive
// difference times the days after the change and the factor is added to the total due. Plain
// steps around the caller's reads, one paid sum of the group per window: each side's window, each
// side's daily value, then the component.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/concept_params.h"
#include "state/trace_lines.h"

namespace tavir {

enum class Side { kBefore, kAfter };

struct OtherBaseWindow {
  std::int32_t corte = 0;  // FRT:FCORTEANTES / FCORTEDESPUES: the window's last day
  std::int32_t dias = 0;   // FRT:DIASANTES / DIASDESPUES: its length
  double divisor = 0;      // FRT:DIVANTES / DIVDESPUES: the divisor of its sum
  double FchIni = 0, FchFin = 0;
  TraceLines trace;
};

struct OtherBaseInput {
  std::int32_t cambio = 0;  // GLO:W_F_CAMBIO, the salary change
  std::int32_t hire = 0;    // EMP:F_ANTIGUEDAD
  std::string_view tipcld;  // FRT:TIPCLD
  double w_DD = 0;          // days after the change
  double DIASPER = 0;       // days per period: TNM.Hrs_Per over TNM.Hrs_Dia
  bool debug = false;
};

// One side's window ("Frt:FCorteAntes", "Frt:DiasAntes", "Frt:DivAntes" and their "Despues"
// forms): `dias` days (30) ending on the cut-off day (the day before the change, or after it),
// never before hiring.
OtherBaseWindow CalcOtherBaseWindow(const ConceptParams& params, Side side,
                                    const OtherBaseInput& in);

struct OtherBaseDaily {
  double valor = 0;  // ValorAntes$ / ValorDespues$
  TraceLines trace;
};

// The daily value of `sum`, the other base paid over the side's window.
OtherBaseDaily CalcOtherBaseDaily(const OtherBaseWindow& window, Side side, double sum,
                                  const OtherBaseInput& in);

struct OtherBase {
  double ValorObase = 0;  // the component: never below 0
  double VLRTTLCPT = 0;   // the total due with it
  TraceLines trace;
};

// CalcAntesDespues: the component of the daily values `antes` and `despues` with the factor, added
// to `total`, the total due before it.
OtherBase CalcAntesDespues(double antes, double despues, double factor, double total,
                           const OtherBaseInput& in);

}  // namespace tavir
