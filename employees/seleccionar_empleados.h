// Employee selection: by payroll (one statement on EMP for the payroll type and class, active
// employees unless retired ones are included, ordered by surname) or by grouping (the members of
// one grouping in OGR, ordered by OFICIO, each checked against the payroll type, class and state).
// Each candidate goes to ProcesarEmpleado with its row in the EMP buffer.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// Throws RunStopped when the database refuses the statement.
void SeleccionarEmpleados(RunState& rs, App& app);

}  // namespace tavir
