// JNV, the links from a run to the NVN rows it added: ranges of consecutive keys above the highest
// key NVN held before the run (or the approval) added them. A run's own transaction writes them
// at its end, and an approval when it posts a pending run's novelties.
#pragma once

#include <cstdint>

#include "outside/base/status.h"
#include "outside/db/database.h"
#include "state/payroll_period.h"

namespace tavir {

// The highest key of NVN now (0 when empty); a refused read fails.
[[nodiscard]] Status HighestNoveltyId(Database& db, std::int64_t& last_id);

// In the open transaction: links to run `run` the `count` novelties of `period` it added above
// `last_id`, first cutting other runs' ranges back to `last_id` (keys above it were deleted
// before being used again). A refusal is returned; the transaction must then not be committed.
[[nodiscard]] Status LinkNovelties(Database& db, std::int64_t run, std::int64_t last_id,
                                   const PayrollPeriod& period, std::int64_t count);

}  // namespace tavir
