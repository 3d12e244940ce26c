// The retroactive value of one concept by its type code ("Frt:TpRtr"): hours before and after the
// change, the total due, the value already paid and the adjustment, with the concept's factors,
// the rounding of amounts to whole units and of hours to hundredths, and the day factor.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

enum class RetroAnswer {
  kGoOn,         // the concept gets its report line and novelties
  kSkip,         // nothing more for this concept
  kEndEmployee,  // the employee's remaining concepts are not processed
};

RetroAnswer CalcValorRtr(RunState& rs, App& app);

}  // namespace tavir
