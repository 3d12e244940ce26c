// The guard against paying twice. Before its first employee, a run looks for earlier completed
// runs that could pay again what it would pay: runs of the same period, or over a retroactive
// window that overlaps its own, whose novelties for this run's employees and concepts are still
// in NVN (held) or were consumed by a payroll (paid: gone from NVN without a reversal or a
// replacing run taking them back). Novelties taken back no longer count. The procedure itself
// pays again without a word; TAVIR holds such a run back unless told to add the novelties again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outside/base/status.h"
#include "outside/db/database.h"
#include "outside/db/records.h"

namespace tavir {

// The novelties of the journal's runs still in NVN: the FROM of a statement over "j" (JRN), "v"
// (JNV) and "n" (NVN). A row of a run's key ranges counts when it still has the run's period (a
// key that a later insert reused holds another novelty). On PostgreSQL each range is read through
// the key's index on its own: the planner, taking a range to hold a third of the table, would
// otherwise read the whole of NVN for every range.
std::string HeldNoveltiesFrom(const Database& db);

// Whether two retroactive windows (first and last day numbers) overlap. A window is unknown when
// a day is 0 (a period the calendar lacks) or it ends before it starts: it overlaps every window.
bool WindowsOverlap(std::int32_t first_a, std::int32_t last_a, std::int32_t first_b,
                    std::int32_t last_b);

// What a run would post: its period and window, its novelty concepts and its employees.
struct PostingScope {
  std::int64_t run = 0;  // the run's own journal number, left out of the search (0: none)
  std::string tipo, clase, ano, mes, prd;
  std::int32_t window_first = 0, window_last = 0;  // RPT:FCHINI, RPT:FCHFNL (day numbers)
  std::vector<std::string> concepts;               // the NVN concepts the run may write
  // The run's employees: a statement "SELECT EMPLEADO FROM ..." and its values.
  std::string employees_sql;
  std::vector<Value> employees_params;
  // Novelties with keys above this one are the run's own (-1: the run has added none yet).
  std::int64_t last_id = -1;
};

// An earlier run that counts, with how many of its novelties for the scope are still in NVN and
// how many a payroll has paid. A run pending approval counts as well: its novelties wait in the
// journal (held) to be posted.
struct EarlierPay {
  std::int64_t id = 0;
  JrnRecord rec;
  std::int64_t held = 0, paid = 0;
  bool pending = false;
};

// The earlier runs that count for `scope`, newest first: completed runs, and runs pending
// approval. A refused read fails.
[[nodiscard]] Status FindEarlierPay(Database& db, const PostingScope& scope,
                                    std::vector<EarlierPay>& found);

// The clerk's message for a run held back by `found` (not empty); `replacing` says that the run
// would replace them and cannot, since some were paid or wait for approval.
std::string HoldMessage(const std::vector<EarlierPay>& found, bool replacing);

// The novelties of `found` still in NVN for `scope`: the FROM and WHERE of a statement over
// "n" (NVN) and "j" (JRN), with its values.
std::string HeldWhere(const Database& db, const PostingScope& scope,
                      const std::vector<EarlierPay>& found, std::vector<Value>& params);

// Takes back, in the open transaction, the novelties of `found` still in NVN for `scope`, and
// records them in the journal as taken back by run `by`. `taken` is how many went.
[[nodiscard]] Status TakeBackHeld(Database& db, const PostingScope& scope,
                                  const std::vector<EarlierPay>& found, std::int64_t by,
                                  std::int64_t& taken);

}  // namespace tavir
