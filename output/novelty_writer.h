// The novelty writer: each positive adjustment becomes a payroll novelty (an NVN row) for the
// next payroll, numbered across the run, with an optional second accumulation novelty; the
// application's totals of novelties, values and hours grow with each one.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// Chooses the concept and operation code of the concept's novelty. False when the concept-list
// mode is not one of 1 to 3 (the caller then ends the employee).
bool PrepareConceptNovelty(RunState& rs, App& app);
// The ordinary novelty and, when configured, the accumulation novelty.
void WriteConceptNovelties(RunState& rs, App& app);
// Builds one NVN record from the run state and adds it; a refused add is reported, counted in
// RunState::failed_novelties, and the run goes on (the number is used up all the same).
void WriteNovelty(RunState& rs, App& app);
// Says that the database refused a novelty and counts it (the run then takes back its novelties).
void ShowNoveltyRefusal(RunState& rs, App& app, const Status& refusal);

}  // namespace tavir
