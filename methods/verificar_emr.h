// Days worked across re-entries: adds the days of the employee's earlier employments (EMR rows
// that started before the current hire date) to DiasRetiros$, in calendar or commercial days,
// with the extra day of the VLD setting SUMA_DIA "S".
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// Both stop the run (StopOnRefusal) when the database refuses a statement.
void VerificarEMR(RunState& rs, App& app);
void ContarDiasEMR(RunState& rs, App& app);

}  // namespace tavir
