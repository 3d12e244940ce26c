// One concept of an employee in the procedure's fixed order of steps: parameters, average basis,
// daily salaries, paid value, retro window (with the employee's vacations), retroactive value
// (with seniority and earlier employments, or the other base), novelty, report line, novelties.
// Each step's calculation is a plain function of methods/; this keeps the order of the reads
// between them and of the trace lines they give, and leaves in the run state what the report,
// the journal and the explanation read (the report row, the concept's parameters, the work
// variables), as the procedure does.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

enum class ConceptEnd {
  kNext,         // the next concept follows
  kEndEmployee,  // the employee's remaining concepts are not processed
};

// The concept at position W:IdxCpt of the list, for the employee in the EMP buffer.
ConceptEnd ProcesarConcepto(RunState& rs, App& app);

// Counts one step (an employee or a concept): every 100 the progress display gets the chance to
// catch up.
void YieldStep(RunState& rs);

}  // namespace tavir
