// The database's own settings (TAVIR_SETTINGS), changed by an administrator and recorded in the
// audit trail. One today: approval, off unless an office switches it on. With approval on, a run
// ends pending approval: its novelties wait in the journal until another person with the
// aprobador role approves it (run/approval.h).
//
// The configuration file's key `aprobacion` (of `run` and `serve`) meets the database's setting
// as an "or": approval is in force when either says so. The key lets an installer require
// approval on every database a machine's TAVIR opens; it cannot switch off a database's setting.
#pragma once

#include "access/audit_trail.h"
#include "outside/base/status_or.h"
#include "outside/db/database.h"

namespace tavir {

// The setting's name in TAVIR_SETTINGS.
inline constexpr char kApprovalSetting[] = "aprobacion";

// Whether the database's setting asks for approval (no row: no).
StatusOr<bool> ApprovalSetting(Database& db);
// Whether approval is in force: the database's setting or the configuration's key.
StatusOr<bool> ApprovalInForce(Database& db, bool configured);
// Switches the database's setting, with its audit row, in one transaction.
[[nodiscard]] Status SetApproval(Database& db, const Actor& by, bool on);

}  // namespace tavir
