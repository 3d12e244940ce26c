// The per-employee run: counts the employee for the progress display, finds the previous and the
// current hourly salary and whether the salary change counts for this run, and for an employee
// whose change counts walks every concept of the list in its fixed order of steps: parameters,
// average basis, paid value, retro window, retroactive value, novelty, report line, novelties.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

void ProcesarEmpleado(RunState& rs, App& app);
// Salary history lookup: sets LOC:SLRHORANT, LOC:SLRHORACT, RetCnsHSL# and ChgSal#.
void BuscarSlr(RunState& rs, App& app);
// Counts one processed record and moves the progress bar when the whole percentage changes.
void MostrarProgreso(RunState& rs, App& app);
// What the employee's steps count at their start (the employee read, the progress, one step)
// and once its salary change counts (the employee processed, its name on the progress display).
void CountEmployeeRead(RunState& rs, App& app);
void CountEmployeeProcessed(RunState& rs, App& app);

}  // namespace tavir
