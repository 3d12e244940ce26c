// Reversals: a completed run's novelties still in NVN taken back, in one transaction that records
// the reversal as a run of its own (and what it took back, in JNR), after the posting lock of the
// run's payroll.
#pragma once

#include <cstdint>
#include <string>

#include "access/audit_trail.h"
#include "journal/journal_queries.h"
#include "outside/base/status.h"
#include "outside/base/status_or.h"
#include "outside/db/database.h"
#include "run/journal_rows.h"

namespace tavir {

// Why run `run` cannot be reverted (not a completed run, or reverted already); empty when it can.
[[nodiscard]] StatusOr<std::string> RevertRefusal(Database& db, const JournalRun& run);

struct RevertResult {
  std::int64_t reversal = 0;  // the reversal's run number
  std::int64_t taken_back = 0, already_gone = 0;
};
// Takes back the novelties of completed run `id` still in NVN and records the reversal, in one
// transaction. The caller holds the period's lock. A failure holds a clerk's message when the
// run cannot be reverted or the database refused (then nothing changed).
// This form names no person and no reason: it is refused where the database's setting asks for
// approval.
Status RevertRun(Database& db, std::int64_t id, const std::string& user, RevertResult& result);
// Who reverts and why: the report's user (JRN.USER_NAME), the person who acts and from where (the
// row's PREPARED_BY and the audit trail's row, written in the reversal's transaction), and the
// reason (JRN.REASON; the callers require one where approval is in force).
struct RevertBy {
  std::string user;
  Actor actor;
  std::string reason;
};
Status RevertRun(Database& db, std::int64_t id, const RevertBy& by, RevertResult& result);

}  // namespace tavir
