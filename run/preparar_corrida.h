// Run setup: builds the concept list from the payroll type's retroactive concept or concept
// grouping, checks that the concept and the payroll type exist (and that the type has hours per
// day and days per month), and sets the period and window dates from the payroll calendar.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// Returns false when a check failed: its message was shown and TerminarCorrida has run, so the
// caller must end the run. A refused grouping statement throws RunStopped.
bool PrepararCorrida(RunState& rs, App& app);
// Adds the concepts of the payroll type's concept grouping to the list.
void CargarConceptosGrupo(RunState& rs, App& app);

}  // namespace tavir
