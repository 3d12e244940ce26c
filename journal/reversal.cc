/*
 * Takes a completed run back: its novelties still in NVN are deleted, and a new journal row stands
 * for the reversal. RevertRun loads the run, asks RevertRefusal, takes the posting hold, opens the
 * transaction and asks again. It then totals what is still held, adds the row and lets TakeBackRun
 * record and delete the novelties, before the audit entry and the commit. The order matters: the
 * totals must be read before the deletion, and the reversal's number exists only once its row is
 * added. After Begin, a failure at any step goes through a rollback.
 */
#include "journal/reversal.h"

#include <memory>
#include <vector>

#include "access/settings.h"
#include "journal/journal_queries.h"
#include "outside/base/process.h"
#include "outside/base/text.h"
#include "outside/db/table.h"
#include "run/double_pay.h"
#include "run/novelty_record.h"

namespace tavir {

// The run's own fields are checked first, so RevertedBy is queried only for a completed run of the
// right action. Callers must look at two things: an error status when that query fails, and a
// non-empty text when the run cannot be reverted.
StatusOr<std::string> RevertRefusal(Database& db, const JournalRun& run) {
  const std::string id = std::to_string(run.id);
  if (!SameText(run.rec.ACTION, kActionRun)) {
    return "La corrida " + id + " es una reversión: no tiene novedades que revertir";
  }
  if (!SameText(run.rec.STATUS, kRunCompleted)) {
    return "La corrida " + id + " no se completó (" + StatusShown(run.rec) +
           "): no tiene novedades que revertir";
  }
  StatusOr<std::int64_t> by = RevertedBy(db, run.id);
  if (!by.ok()) return by.status();
  if (*by != 0) {
    return "La corrida " + id + " ya fue revertida (reversión " + std::to_string(*by) + ")";
  }
  return std::string();
}

namespace {

// In the open transaction: the reversal `reversal` of run `id` records the run's novelties still
// in NVN as taken back, and takes them out of NVN.
Status TakeBackRun(Database& db, std::int64_t id, std::int64_t reversal) {
  const std::vector<Value> by_run = {Value(id)};
  // The select and the delete share this text and the same bound id, so the rows recorded are
  // chosen by the same condition as the rows deleted.
  const std::string held = HeldNoveltiesFrom(db) + " WHERE j.ID = ?";
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query("SELECT n.EMPLEADO, n.CONCEPTO" + held + " ORDER BY n.ID", by_run, rows);
      !e.ok()) {
    return e;
  }
  NoveltyRecordWriter record(db, reversal, id);
  while (rows->Next()) {
    if (Status e = record.Add(table_detail::ValueToText(rows->Get(0)),
                              table_detail::ValueToText(rows->Get(1)));
        !e.ok()) {
      return e;
    }
  }
  // The loop can also end on a read error, so this is asked before the deletion; otherwise
  // novelties missing from the record could be deleted with the rest.
  if (Status e = rows->error(); !e.ok()) return e;
  rows.reset();
  if (Status e = record.Flush(); !e.ok()) return e;
  return db.Execute("DELETE FROM NVN WHERE ID IN (SELECT n.ID" + held + ")", by_run);
}

}  // namespace

Status RevertRun(Database& db, std::int64_t id, const std::string& user, RevertResult& result) {
  // Without a person and a reason, a reversal is refused where approval is in force: it needs
  // an aprobador and a reason, which this form cannot name.
  StatusOr<bool> approval = ApprovalSetting(db);
  if (!approval.ok()) return approval.status();
  if (*approval) {
    return Status::Failure(
        "Con la aprobación exigida, una reversión necesita una cuenta con el rol aprobador y un "
        "motivo: tavir revert " +
        std::to_string(id) + " --motivo TEXTO");
  }
  // The user also stands as the actor, with no place and no reason, so the audit text ends after
  // the reversal's number.
  return RevertRun(db, id, RevertBy{user, Actor{user, ""}, ""}, result);
}

Status RevertRun(Database& db, std::int64_t id, const RevertBy& by, RevertResult& result) {
  const std::string& user = by.user;
  JournalRun run;
  if (Status e = LoadKnownRun(db, id, run); !e.ok()) return e;
  StatusOr<std::string> refusal = RevertRefusal(db, run);
  if (!refusal.ok()) return refusal.status();
  if (!refusal->empty()) return Status::Failure(*refusal);
  // No run of the payroll counts these novelties while they go.
  PostingHold posting(db);
  if (Status e = posting.Take(run.rec); !e.ok()) return e;
  if (Status e = db.Begin(); !e.ok()) return e;
  // The rollback's own status is dropped, so the caller gets the error that caused it.
  auto refused = [&db](const Status& e) {
    (void)db.Rollback();
    return e;
  };
  // Asked again inside the transaction: another reversal may have ended meanwhile.
  refusal = RevertRefusal(db, run);
  if (!refusal.ok()) return refused(refusal.status());
  if (!refusal->empty()) return refused(Status::Failure(*refusal));
  const std::vector<Value> by_run = {Value(id)};
  // What the run added, as it counted them.
  const std::int64_t linked = run.rec.NOVELTIES;
  StatusOr<HeldTotals> held = HeldNoveltyTotals(db, id);
  if (!held.ok()) return refused(held.status());
  Table<JrnRecord> jrn(db);
  JrnRecord& r = jrn.rec;
  // The row starts as a copy of the run's, so whatever is not set below carries over to the
  // reversal. A field added to JrnRecord that describes one run alone must be reset here.
  r = run.rec;
  r.ACTION = kActionRevert;
  r.STATUS = kRunCompleted;
  r.USER_NAME = user;
  r.HOST = HostName();
  r.VERSION = TAVIR_VERSION;
  r.STARTED = r.ENDED = NowText();
  r.REF_RUN = id;
  r.NOVELTIES = held->count;
  r.VALUE_TOTAL = held->value;
  r.HOURS_TOTAL = held->hours;
  // A run that counted 120 novelties, 117 of them still in NVN, gives NOVELTIES 117 and GONE 3.
  r.GONE = linked - r.NOVELTIES;
  r.LINES = r.EMP_PRINTED = r.EMP_READ = r.EMP_PROCESSED = 0;
  r.OPTIONS = "";
  r.MESSAGE = "Revierte la corrida " + std::to_string(id);
  // Names and reasons are cut for the row, here to 40 and below to 255; the audit entry is given
  // the reason uncut.
  r.PREPARED_BY = Cut(by.actor.name, 40);
  r.DECIDED_BY = r.DECIDED = "";
  r.REASON = Cut(by.reason, 255);
  if (Status e = jrn.Add(); !e.ok()) return refused(e);
  StatusOr<std::int64_t> reversal = LastAddedId(db);
  if (!reversal.ok()) return refused(reversal.status());
  // Set before the commit because the next steps need it; it names a lasting row only when the
  // function returns Ok.
  result.reversal = *reversal;
  if (Status e = ForgetLeftovers(db, result.reversal); !e.ok()) return refused(e);
  if (Status e = TakeBackRun(db, id, result.reversal); !e.ok()) return refused(e);
  if (Status e = AppendAudit(db, by.actor,
                             {kAuditRevert, id, "",
                              "reversión " + std::to_string(result.reversal) +
                                  (by.reason.empty() ? "" : ": " + by.reason)});
      !e.ok()) {
    return refused(e);
  }
  if (Status e = db.Commit(); !e.ok()) return refused(e);
  result.taken_back = r.NOVELTIES;
  result.already_gone = r.GONE;
  return Status::Ok();
}

}  // namespace tavir
