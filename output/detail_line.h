// Printing one detail line: the report's detail band for the RTR buffer, and the same line in the
// detail-line export when one was asked for.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

void PrintDetailLine(RunState& rs, App& app);

}  // namespace tavir
