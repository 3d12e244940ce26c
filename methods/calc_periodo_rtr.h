// Retro window and day counts: the configured window (default: the report's range), replaced by
// the employee's vacation span for the vacation types, split at the salary-change date into the
// days before (w_DA$) and the days from the change to the end (w_DD$), calendar or commercial.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

void CalcPeriodoRtr(RunState& rs, App& app);

}  // namespace tavir
