// The current concept's parameters: every step of a concept reads its "Frt:..." keys through here,
// from the payroll-rules library's snapshot of VCP for the concept in the report row (RTR).
#pragma once

#include <string>
#include <string_view>

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// The parameter `key` of the concept RTR:CONCEPTO, as VARCPTGEN returns it (blank when unset).
const std::string& ConceptParam(RunState& rs, App& app, std::string_view key);

}  // namespace tavir
