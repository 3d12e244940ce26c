// The decision on a run pending approval. Approving it puts its novelties into NVN in one
// transaction, after the guard against paying twice has been asked again with what the run
// actually posts (its pending novelties' employees and concepts): a run of the period that
// completed meanwhile holds it back, as it would hold back a new run, unless the run itself was
// made to replace those novelties or to add them again. Rejecting it, with a reason, drops its
// novelties and leaves NVN untouched. Either way the journal's row says who decided, when and
// (for a rejection) why, and the audit trail has a row of it in the same transaction.
//
// Only an active account with the aprobador role decides, and never on a run it prepared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "access/accounts.h"
#include "access/audit_trail.h"
#include "journal/journal_queries.h"
#include "journal/reversal.h"
#include "outside/base/status.h"
#include "outside/db/database.h"
#include "run/double_pay.h"
#include "run/pending_novelties.h"

namespace tavir {

// Why `decider` may not decide on `run`, or empty when they may: not an active aprobador, not a
// run pending approval, or their own run.
std::string DecisionRefusal(const Account& decider, const JournalRun& run);

struct ApprovalResult {
  std::int64_t posted = 0;    // novelties put into NVN
  std::int64_t replaced = 0;  // the run whose novelties it took back (0: none)
  std::int64_t taken_back = 0;
};

// What approving pending run `id` would do as the data stand now, read without writing anything:
// the novelties it would put into NVN, the earlier runs whose novelties it would take back (a run
// made with --reemplazar), or why the guard against paying twice would hold it back.
struct ApprovalPreview {
  PendingTotals posts;
  std::vector<EarlierPay> replaces;  // newest first, each with `held` novelties that would go
  std::string held_back;             // why it could not be approved now; empty: it could
};
[[nodiscard]] Status PreviewApproval(Database& db, std::int64_t id, ApprovalPreview& preview);

// Approves pending run `id` as `decider` (from `origin`). Takes the period's lock (never waits:
// a run or another decision of the period in progress refuses) and the posting lock. A failure
// says why, in the clerk's words; nothing changed then. With `confirmed_taken_back`, what a
// confirmation named (PreviewApproval's novelties that would go) must still be what goes back.
[[nodiscard]] Status ApproveRun(Database& db, std::int64_t id, const Account& decider,
                                const std::string& origin, ApprovalResult& result,
                                std::optional<std::int64_t> confirmed_taken_back = std::nullopt);

// Rejects pending run `id` with `reason` (required) as `decider`.
[[nodiscard]] Status RejectRun(Database& db, std::int64_t id, const Account& decider,
                               const std::string& origin, const std::string& reason);

}  // namespace tavir
