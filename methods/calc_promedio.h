// Average basis: the daily average of what the employee was paid for a concept group over an
// averaging window that ends at the salary change (or a configured day). Two plain steps around
// the one read the caller makes between them, the paid sum of the group over the window: the
// window, then the average.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/concept_params.h"
#include "state/trace_lines.h"

namespace tavir {

struct PromedioWindow {
  std::int32_t DIASPROMEDIO = 0;  // FRT: the window's length in days
  std::int32_t FFINPROMEDIO = 0;  // FRT: the window's last day
  double FchIni = 0, FchFin = 0;  // the window, never before the hire date
  double divisor = 0;             // the days the sum is divided by
  TraceLines trace;
};

// The averaging window of a concept of calendar type `tipcld` ("Frt:Diaspromedio",
// "Frt:FFinPromedio"), for a salary change on `cambio` and a hire date `hire`.
PromedioWindow CalcPromedioWindow(const ConceptParams& params, std::string_view tipcld,
                                  std::int32_t cambio, std::int32_t hire, bool debug);

struct Promedio {
  double value = 0;  // Promedio$: the average per day, 0 without a day to divide by
  TraceLines trace;
};

// The daily average of `paid`, the sum paid over the window.
Promedio CalcPromedio(const PromedioWindow& window, double paid, bool debug);

}  // namespace tavir
