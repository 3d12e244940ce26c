// Average basis: the daily average of what the employee was paid for a concept group over an
// averaging window that ends at the salary change (or a configured day). Leaves it in Promedio$.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

void CalcPromedio(RunState& rs, App& app);

}  // namespace tavir
