// The novelties of a run pending approval (JPN). With approval in force, a run's novelties are
// added to NVN as always while the run works, and at its end, in its own transaction, they are
// moved into JPN: no other session ever sees them in NVN, and the run's writes by blocks stay as
// they are. Approving the run puts them into NVN in their order, in the approval's transaction;
// rejecting it drops them.
#pragma once

#include <cstdint>
#include <string>

#include "outside/base/status.h"
#include "outside/db/database.h"
#include "run/double_pay.h"
#include "state/payroll_period.h"

namespace tavir {

// In the open transaction: the novelties of `period` above `last_id` (the run's own) go from NVN
// into JPN as run `run`'s. `moved` is how many.
[[nodiscard]] Status KeepPending(Database& db, std::int64_t run, std::int64_t last_id,
                                 const PayrollPeriod& period, std::int64_t& moved);

// In the open transaction: run `run`'s pending novelties go into NVN, in the order kept, and
// leave JPN. `posted` is how many.
[[nodiscard]] Status PostPending(Database& db, std::int64_t run, std::int64_t& posted);

// In the open transaction: run `run`'s pending novelties are dropped.
[[nodiscard]] Status DropPending(Database& db, std::int64_t run);

// How many novelties run `run` has pending, with their value and hours.
struct PendingTotals {
  std::int64_t count = 0;
  double value = 0, hours = 0;
};
[[nodiscard]] Status PendingNoveltyTotals(Database& db, std::int64_t run, PendingTotals& totals);

// What pending run `run` would post: its period and window from its journal row, its employees
// and concepts from its pending novelties. For the guard against paying twice, asked again when
// the run is approved.
[[nodiscard]] Status PendingScope(Database& db, std::int64_t run, const JrnRecord& rec,
                                  PostingScope& scope);

}  // namespace tavir
