// Seniority factor for types "T" and "TN": the effective seniority date (the hire date moved back
// by the days of earlier employments when asked), and the seniority-table lookup whose row leaves
// its percentage in the TAG buffer; w_TAnt# is the lookup's result without its fraction.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

void CalcAntiguedad(RunState& rs, App& app);

}  // namespace tavir
