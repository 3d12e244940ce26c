// Printing one detail line: the report's detail band for the RTR buffer, and the same line in the
// detail-line export when one was asked for.
#pragma once

#include "run/context.h"
#include "run/run_state.h"

namespace tavir {

void PrintDetailLine(RunState& rs, App& app);

}  // namespace tavir
