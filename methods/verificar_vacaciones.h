// Vacation date checks: the employee's vacations (VAC, or the vacation history HVA) that touch the
// retro window replace the window in force by their span, and may move the salary-change date
// forward to the span's first day.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// Both stop the run (StopOnRefusal) when the database refuses the statement.
void VerificarVAC(RunState& rs, App& app);
void VerificarHVA(RunState& rs, App& app);

}  // namespace tavir
