/*
 * Takes a pending journal run to its decision in two passes: a first check that refuses early,
 * then the locks, then the same check again inside the transaction that writes. ApproveRun and
 * RejectRun share DecisionRefusal, LockPeriodOf and RecordDecision; an approval adds the posting
 * hold, the guard and the move of the novelties. PreviewApproval and ApproveRun both get the
 * guard's answer from EarlierRunsOf, so a preview and an approval judge the same data alike. After
 * Begin, each failure leaves through the local `refused`, which rolls back before it returns the
 * cause.
 */
#include "journal/approval.h"

#include "outside/base/text.h"
#include "outside/db/table.h"
#include "run/double_pay.h"
#include "run/novelty_links.h"
#include "run/pending_novelties.h"

namespace tavir {
namespace {

// The period's lock, so that no run of the period and no other decision on it goes on meanwhile.
Status LockPeriodOf(Database& db, const JrnRecord& j) {
  // The key comes from the five fields that name the period, not from the run's id, so decisions
  // on two runs of one period contend for the same lock.
  if (db.TryLockPeriod(PeriodLockKey(j.TIPO_NOM, j.CLASE_NOM, j.ANO, j.MES, j.PRD))) return {};
  return Status::Failure(
      "Ya hay una Generación de Retroactivo o una decisión en curso para el "
      "período " +
      PeriodText(j) + "; inténtelo cuando termine");
}

// Writes the decision into the run's row.
Status RecordDecision(Database& db, std::int64_t id, const char* status, const Account& decider,
                      const std::string& reason, std::int64_t ref_run, std::int64_t gone) {
  // The order is that of the question marks in the statement below, with the id last for its
  // WHERE; a new column has to go into both at the same place.
  const Value params[] = {Value(std::string(status)),
                          Value(Cut(decider.name, 40)),
                          Value(NowText()),
                          Value(Cut(reason, 255)),
                          Value(ref_run),
                          Value(gone),
                          Value(id)};
  // The row is chosen by its ID alone, so the caller must have checked in the same transaction
  // that the run is still pending.
  return db.Execute(
      "UPDATE JRN SET STATUS = ?, DECIDED_BY = ?, DECIDED = ?, REASON = ?, REF_RUN = ?, GONE = ?"
      " WHERE ID = ?",
      params);
}

// The options the run was made with, as its journal row keeps them.
bool MadeWith(const JrnRecord& j, const std::string& option) {
  // The blanks around both texts make the search match whole words: "--replace --again" is
  // searched as " --replace --again ", which holds " --again ", while "--against" would not match.
  const std::string options = " " + RTrim(j.OPTIONS) + " ";
  return options.find(" " + option + " ") != std::string::npos;
}

// The guard asked again for what `run` posts: the earlier runs it replaces (none for a run made
// with --again or without earlier runs), or (in `held_back`) why it is held back.
Status EarlierRunsOf(Database& db, const JournalRun& run, PostingScope& scope,
                     std::vector<EarlierPay>& replaces, std::string& held_back) {
  // Both outputs start empty because the caller reads them together: both empty means free to
  // post, `replaces` filled means take those back first, `held_back` filled means refuse.
  replaces.clear();
  held_back.clear();
  // A run made with --again skips the guard, and `scope` is then left as it came; it has meaning
  // only when `replaces` is filled.
  if (MadeWith(run.rec, "--again")) return Status::Ok();
  if (Status e = PendingScope(db, run.id, run.rec, scope); !e.ok()) return e;
  std::vector<EarlierPay> found;
  if (Status e = FindEarlierPay(db, scope, found); !e.ok()) return e;
  if (found.empty()) return Status::Ok();
  const bool replace = MadeWith(run.rec, "--replace");
  std::int64_t paid = 0;
  bool pending = false;
  for (const EarlierPay& earlier : found) {
    paid += earlier.paid;
    pending = pending || earlier.pending;
  }
  // Without --replace, one earlier run is enough to hold this one back. With it, the sum over all
  // of them counts: two earlier runs with 0 and 3 paid give 3, so even the unpaid one is not
  // replaced.
  if (!replace || paid > 0 || pending) {
    held_back = "La corrida " + std::to_string(run.id) +
                " no se puede aprobar: " + HoldMessage(found, replace);
    // Being held back is an answer and not an error here: the preview shows the text, and
    // GuardAgain turns it into a failure.
    return Status::Ok();
  }
  replaces = std::move(found);
  return Status::Ok();
}

// In the open transaction: the guard asked again for what the run posts. Fills what a replacing
// run takes back; a refusal holds the clerk's message.
Status GuardAgain(Database& db, const JournalRun& run, ApprovalResult& result) {
  PostingScope scope;
  std::vector<EarlierPay> replaces;
  std::string held_back;
  if (Status e = EarlierRunsOf(db, run, scope, replaces, held_back); !e.ok()) return e;
  if (!held_back.empty()) return Status::Failure(held_back);
  if (replaces.empty()) return Status::Ok();
  // The list is newest first, so with several earlier runs the journal and the audit name the
  // newest, while TakeBackHeld gets the whole list.
  result.replaced = replaces.front().id;
  return TakeBackHeld(db, scope, replaces, run.id, result.taken_back);
}

}  // namespace

// The first check that fails gives the message, from the account to the role, the run's state and
// its preparer. It reads only its arguments, so the answer is as fresh as the `run` passed in; the
// callers load the run just before.
std::string DecisionRefusal(const Account& decider, const JournalRun& run) {
  if (!decider.active) return "La cuenta " + decider.name + " está desactivada";
  if (!RoleMay(decider.role, Right::kApprove)) {
    return RoleRefusal(decider.role, Right::kApprove);
  }
  const std::string id = std::to_string(run.id);
  if (!SameText(run.rec.ACTION, kActionRun) || !SameText(run.rec.STATUS, kRunPending)) {
    return "La corrida " + id + " no está pendiente de aprobación (" + StatusWord(run.rec) + ")";
  }
  if (RTrim(run.rec.PREPARED_BY) == decider.name) {
    return "La corrida " + id + " la preparó " + decider.name +
           ": nadie aprueba ni rechaza su propia corrida; debe hacerlo otra persona con el rol "
           "aprobador";
  }
  return "";
}

// Takes no lock and opens no transaction, so the answer can be outdated by the time somebody
// approves; the count passed to ApproveRun as `confirmed_taken_back` catches that. A run held back
// still returns Ok, with the reason in `held_back`.
Status PreviewApproval(Database& db, std::int64_t id, ApprovalPreview& preview) {
  preview = ApprovalPreview{};
  JournalRun run;
  if (Status e = LoadKnownRun(db, id, run); !e.ok()) return e;
  if (!SameText(run.rec.ACTION, kActionRun) || !SameText(run.rec.STATUS, kRunPending)) {
    return Status::Failure("La corrida " + std::to_string(id) +
                           " no está pendiente de aprobación (" + StatusWord(run.rec) + ")");
  }
  if (Status e = PendingNoveltyTotals(db, id, preview.posts); !e.ok()) return e;
  PostingScope scope;
  return EarlierRunsOf(db, run, scope, preview.replaces, preview.held_back);
}

Status ApproveRun(Database& db, std::int64_t id, const Account& decider, const std::string& origin,
                  ApprovalResult& result, std::optional<std::int64_t> confirmed_taken_back) {
  // The counts are filled as the steps go, so after a failure they can describe work that was
  // rolled back; read them only with an Ok status.
  result = ApprovalResult{};
  JournalRun run;
  if (Status e = LoadKnownRun(db, id, run); !e.ok()) return e;
  if (std::string refusal = DecisionRefusal(decider, run); !refusal.empty()) {
    return Status::Failure(refusal);
  }
  if (Status e = LockPeriodOf(db, run.rec); !e.ok()) return e;
  // No run of the payroll counts what NVN holds while these novelties go in.
  PostingHold posting(db);
  // The hold is a local of the function, so it outlives the commit or the rollback below.
  if (Status e = posting.Take(run.rec); !e.ok()) return e;
  if (Status e = db.Begin(); !e.ok()) return e;
  // The outcome of the rollback is dropped on purpose, so that the caller gets the failure that
  // led to it.
  auto refused = [&db](Status e) {
    (void)db.Rollback();
    return e;
  };
  // Asked again inside the transaction: another decision may have ended meanwhile.
  if (Status e = LoadKnownRun(db, id, run); !e.ok()) return refused(e);
  if (std::string refusal = DecisionRefusal(decider, run); !refusal.empty()) {
    return refused(Status::Failure(refusal));
  }
  // Has to come before PostPending, because the guard builds its scope from the novelties still
  // pending for this run.
  if (Status e = GuardAgain(db, run, result); !e.ok()) return refused(e);
  // The count is known only after the novelties were taken back, so the comparison follows the
  // work and relies on the rollback. If 12 were confirmed and 14 went, nothing is kept. A
  // confirmed 0 is compared too; only an absent value skips the test.
  if (confirmed_taken_back && *confirmed_taken_back != result.taken_back) {
    return refused(Status::Failure("Lo que la aprobación de la corrida " + std::to_string(id) +
                                   " retiraría de NVN cambió desde la confirmación (" +
                                   std::to_string(result.taken_back) + " novedades, no " +
                                   std::to_string(*confirmed_taken_back) +
                                   "); revise y confirme de nuevo"));
  }
  // Read before posting: afterwards the highest id would include this run's own novelties, and
  // LinkNovelties needs the mark from before them.
  std::int64_t last_id = 0;
  if (Status e = HighestNoveltyId(db, last_id); !e.ok()) return refused(e);
  if (Status e = PostPending(db, id, result.posted); !e.ok()) return refused(e);
  const PayrollPeriod period{RTrim(run.rec.TIPO_NOM), RTrim(run.rec.CLASE_NOM), RTrim(run.rec.ANO),
                             RTrim(run.rec.MES), RTrim(run.rec.PRD)};
  if (Status e = LinkNovelties(db, id, last_id, period, result.posted); !e.ok()) {
    return refused(e);
  }
  if (Status e =
          RecordDecision(db, id, kRunCompleted, decider, "", result.replaced, result.taken_back);
      !e.ok()) {
    return refused(e);
  }
  std::string detail = std::to_string(result.posted) + " novedades a NVN";
  if (result.replaced != 0) {
    detail += "; reemplaza la corrida " + std::to_string(result.replaced) + " (" +
              std::to_string(result.taken_back) + " retiradas)";
  }
  // Part of the transaction, so an approval whose audit row cannot be written does not post
  // either.
  if (Status e = AppendAudit(db, Actor{decider.name, origin}, {kAuditApproval, id, "", detail});
      !e.ok()) {
    return refused(e);
  }
  if (Status e = db.Commit(); !e.ok()) return refused(e);
  return Status::Ok();
}

Status RejectRun(Database& db, std::int64_t id, const Account& decider, const std::string& origin,
                 const std::string& reason) {
  // Tested before the database is read, so a missing reason is reported even for a run that does
  // not exist.
  if (IsBlank(reason)) return Status::Failure("Un rechazo necesita un motivo (--motivo)");
  JournalRun run;
  if (Status e = LoadKnownRun(db, id, run); !e.ok()) return e;
  if (std::string refusal = DecisionRefusal(decider, run); !refusal.empty()) {
    return Status::Failure(refusal);
  }
  // The period's lock is enough here: a rejection puts nothing into NVN, so it takes no posting
  // hold.
  if (Status e = LockPeriodOf(db, run.rec); !e.ok()) return e;
  if (Status e = db.Begin(); !e.ok()) return e;
  auto refused = [&db](Status e) {
    (void)db.Rollback();
    return e;
  };
  if (Status e = LoadKnownRun(db, id, run); !e.ok()) return refused(e);
  if (std::string refusal = DecisionRefusal(decider, run); !refusal.empty()) {
    return refused(Status::Failure(refusal));
  }
  if (Status e = DropPending(db, id); !e.ok()) return refused(e);
  // The two zeros say that no earlier run was replaced and no novelty was taken back.
  if (Status e = RecordDecision(db, id, kRunRejected, decider, reason, 0, 0); !e.ok()) {
    return refused(e);
  }
  if (Status e = AppendAudit(db, Actor{decider.name, origin}, {kAuditRejection, id, "", reason});
      !e.ok()) {
    return refused(e);
  }
  if (Status e = db.Commit(); !e.ok()) return refused(e);
  return Status::Ok();
}

}  // namespace tavir
