// The run's common exit: closes the tables when they were opened and reports the outcome to the
// caller in GLOBALRESPONSE. Callers return straight up to the entry after it, which then releases
// the run's resources.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

void AbrirTablas(RunState& rs, App& app);
void TerminarCorrida(RunState& rs, App& app);

}  // namespace tavir
