// The novelty writer: each positive adjustment becomes a payroll novelty (an NVN row) for the
// next payroll, numbered across the run; the application's totals of novelties, values and hours
// grow with each one. The row itself is made of the run's values by the novelty's figures
// (methods/novelty_figures.h); this adds it in the run's order.
#pragma once

#include <span>

#include "outside/db/records.h"
#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// Only positive, finite amounts with finite hours are paid.
bool NoveltyPayable(const NvnRecord& n);
// Adds the novelty in the NVN buffer (numbered W:NumNov) when it is payable; a refused add is
// reported, counted in RunState::failed_novelties, and the run goes on (the number is used up all
// the same).
void WriteNovelty(RunState& rs, App& app);
// The same for a novelty whose row of values was made ahead (Table<NvnRecord>::Values, on a
// worker thread): the NVN buffer holds its number, value, hours, operation, employee and
// concept, and `row` the rest (taken over when the row is kept for the block's writing).
void WriteNovelty(RunState& rs, App& app, std::span<Value> row);
// Says that the database refused a novelty and counts it (the run then takes back its novelties).
void ShowNoveltyRefusal(RunState& rs, App& app, const Status& refusal);

}  // namespace tavir
