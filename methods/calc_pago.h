// Paid value in period: hours and value already paid for the concept's paid group over a payment
// window, left in PagoHoras$/PagoValor$ and in the report row.
#pragma once

#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

void CalcPago(RunState& rs, App& app);

}  // namespace tavir
