/*
 * Reads and switches the approval setting, stored as one row of text in TAVIR_SETTINGS.
 * ApprovalInForce combines it with the configured key. SetApproval replaces the row and adds the
 * audit row in one transaction, rolling back at whichever step fails.
 */
#include "access/settings.h"

#include "outside/base/text.h"
#include "outside/db/table.h"

namespace tavir {

StatusOr<bool> ApprovalSetting(Database& db) {
  Table<SettingRecord> settings(db);
  settings.rec.NAME = kApprovalSetting;
  StatusOr<bool> found = settings.FetchByKey();
  if (!found.ok()) return found.status();
  // Only "si" switches approval on; a missing row or another text counts as off.
  return *found && RTrim(settings.rec.VALUE) == "si";
}

StatusOr<bool> ApprovalInForce(Database& db, bool configured) {
  // A configured key settles the answer without reading the database, so this path cannot fail.
  if (configured) return true;
  return ApprovalSetting(db);
}

Status SetApproval(Database& db, const Actor& by, bool on) {
  if (Status e = db.Begin(); !e.ok()) return e;
  auto failed = [&db](Status e) {
    (void)db.Rollback();
    return e;
  };
  const Value name[] = {Value(std::string(kApprovalSetting))};
  // Deleting first lets the same Add serve whether or not a row existed. If a later step fails,
  // the rollback brings the old row back.
  if (Status e = db.Execute("DELETE FROM TAVIR_SETTINGS WHERE NAME = ?", name); !e.ok()) {
    return failed(e);
  }
  Table<SettingRecord> settings(db);
  settings.rec.NAME = kApprovalSetting;
  settings.rec.VALUE = on ? "si" : "no";
  settings.rec.CHANGED_BY = Cut(by.name, 40);
  settings.rec.CHANGED = NowText();
  if (Status e = settings.Add(); !e.ok()) return failed(e);
  if (Status e = AppendAudit(db, by,
                             {kAuditSettingChanged, 0, kApprovalSetting,
                              on ? "aprobación exigida" : "aprobación no exigida"});
      !e.ok()) {
    return failed(e);
  }
  if (Status e = db.Commit(); !e.ok()) return failed(e);
  return Status::Ok();
}

}  // namespace tavir
