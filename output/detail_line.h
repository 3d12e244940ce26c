// Printing one detail line: the report's detail band for the RTR buffer, and the same line in the
// detail-line export when one was asked for.
#pragma once

#include <string_view>

#include "outside/report/report.h"
#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

void PrintDetailLine(RunState& rs, App& app);

// A detail line whose texts were made ahead (on a worker thread): the report's fields and, when
// the export was asked for, its row (AppendLinesCsvRow).
struct MadeLine {
  report::DetailTexts report;
  std::string_view csv_row;
};
// The same for the RTR buffer, with the texts of `made`.
void PrintDetailLine(RunState& rs, App& app, const MadeLine& made);

}  // namespace tavir
