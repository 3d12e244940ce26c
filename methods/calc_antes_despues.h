// Before/after split for type "VU": the daily value of an other-base concept group over a window
// before the salary change is compared with its daily value over a window after it; the positive
// difference times the days after the change and the factor is added to the total due.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

void CalcAntesDespues(RunState& rs, App& app);

}  // namespace tavir
