/*
 * Answers questions about recorded runs from one shared connection and three small caches (runs
 * list, printed lines, dry-run lines), with mu_ guarding them all. Quick reads go through that
 * connection under the mutex. Dry runs, reversals, decisions and explanations open a connection of
 * their own and work without the mutex, so a slow one doesn't hold up the reads. A successful
 * reversal, approval or rejection ends in Changed(), which makes the next Runs read the list
 * again. Since mu_ isn't recursive, methods that lock it call one another only while not holding
 * it.
 */
#include "serve/journal_view.h"

#include <algorithm>
#include <sstream>

#include "journal/dry_run_now.h"
#include "journal/explain_run.h"
#include "outside/base/text.h"
#include "outside/db/schema_check.h"

namespace tavir {
namespace {

// How many runs' lines are kept.
constexpr std::size_t kKeptLines = 4;
// Each listed run costs four further calls in FillEntry, so a full list of 200 means 800 of them
// on every reread.
constexpr int kListedRuns = 200;
// With no run of this server under way, the list is read again when older than this.
constexpr std::chrono::seconds kListFresh{5};

// A dry run's lines now are kept this long, for a comparison's downloads.
constexpr std::chrono::minutes kNowFresh{10};
constexpr std::size_t kKeptNow = 2;

}  // namespace

JournalView::JournalView(std::string db) : db_target_(std::move(db)) {}

// Opens the shared connection on first use and keeps it. After a failure db_ stays null, so the
// next call tries again.
Status JournalView::Open() {
  if (db_) return Status::Ok();
  Status opened;
  db_ = OpenDatabase(db_target_, false, opened);
  return db_ ? Status::Ok() : opened;
}

// Needs db_ open and mu_ held, and e.run already loaded. The four answers are copied into the
// entry only once all have succeeded, so a failure leaves its other fields as they were.
Status JournalView::FillEntry(JournalEntry& e) {
  StatusOr<std::int64_t> held = HeldNovelties(*db_, e.run.id);
  if (!held.ok()) return held.status();
  StatusOr<std::int64_t> replaced_by = ReplacedBy(*db_, e.run.id);
  if (!replaced_by.ok()) return replaced_by.status();
  StatusOr<std::int64_t> reverted_by = RevertedBy(*db_, e.run.id);
  if (!reverted_by.ok()) return reverted_by.status();
  StatusOr<std::string> refusal = RevertRefusal(*db_, e.run);
  if (!refusal.ok()) return refusal.status();
  e.held = *held;
  e.replaced_by = *replaced_by;
  e.reverted_by = *reverted_by;
  e.refusal = *refusal;
  return Status::Ok();
}

// Takes mu_ itself, so call it without holding the lock. Only the runs list is dropped; kept lines
// and dry-run lines stay.
void JournalView::Changed() {
  std::lock_guard lock(mu_);
  have_runs_ = false;
}

Status JournalView::Runs(std::uint64_t generation, bool under_way,
                         std::vector<JournalEntry>& runs) {
  std::lock_guard lock(mu_);
  const auto now = std::chrono::steady_clock::now();
  // Age counts only when no run is under way: a list read 6 seconds ago is reread when idle, but
  // served as it is during a run unless the generation differs or Changed() was called.
  const bool old = !under_way && now - runs_read_ > kListFresh;
  if (!have_runs_ || generation != runs_generation_ || old) {
    if (Status s = Open(); !s.ok()) return s;
    std::vector<JournalRun> read;
    RunListFilter filter;
    filter.limit = kListedRuns;
    if (Status e = ListRuns(*db_, filter, read); !e.ok()) {
      return Status::Failure("No se puede leer el diario de corridas: " + e.text);
    }
    runs_.clear();
    for (JournalRun& r : read) {
      JournalEntry e;
      e.run = std::move(r);
      if (Status s = FillEntry(e); !s.ok()) return s;
      runs_.push_back(std::move(e));
    }
    have_runs_ = true;
    runs_generation_ = generation;
    runs_read_ = now;
  }
  runs = runs_;
  return Status::Ok();
}

Status JournalView::Entry(std::int64_t id, JournalEntry& entry) {
  std::lock_guard lock(mu_);
  if (Status s = Open(); !s.ok()) return s;
  if (Status s = LoadKnownRun(*db_, id, entry.run); !s.ok()) return s;
  return FillEntry(entry);
}

Status JournalView::RunLines(std::int64_t id,
                             std::shared_ptr<const std::vector<PrintedLine>>& lines) {
  std::lock_guard lock(mu_);
  // A hit moves to the front, so the list stays in order of last use. splice relinks the node
  // without copying the lines.
  for (auto it = lines_.begin(); it != lines_.end(); ++it) {
    if (it->first == id) {
      lines = it->second;
      lines_.splice(lines_.begin(), lines_, it);
      return Status::Ok();
    }
  }
  if (Status s = Open(); !s.ok()) return s;
  JournalRun run;
  if (Status s = LoadKnownRun(*db_, id, run); !s.ok()) return s;
  auto read = std::make_shared<std::vector<PrintedLine>>();
  if (!LoadLines(*db_, id, *read)) {
    return Status::Failure("No se pueden leer las líneas de la corrida " + std::to_string(id));
  }
  lines = read;
  lines_.emplace_front(id, std::move(read));
  // Opening a fifth run drops the one unused for longest. A caller still holding its shared
  // pointer keeps those lines alive.
  if (lines_.size() > kKeptLines) lines_.pop_back();
  return Status::Ok();
}

Status JournalView::Lines(std::int64_t id, const LineQuery& q, LinePage& page) {
  // Holding this pointer matters: `found` and `every` point into the vector, which another request
  // may push out of the cache meanwhile.
  std::shared_ptr<const std::vector<PrintedLine>> all;
  if (Status s = RunLines(id, all); !s.ok()) return s;
  std::vector<const PrintedLine*> found = FindLines(*all, q.search);
  page.total = static_cast<int>(all->size());
  page.matching = static_cast<int>(found.size());
  page.sum = SumOf(found);
  std::vector<const PrintedLine*> every;
  every.reserve(all->size());
  // The concepts come from all the run's lines, not from those found, so they don't shrink as the
  // search narrows.
  for (const PrintedLine& l : *all) every.push_back(&l);
  page.concepts = SumsByConcept(every);
  if (q.view == LineQuery::View::kLines) {
    SortLines(found, q.order, q.descending);
    page.rows = page.matching;
  } else {
    page.sums =
        q.view == LineQuery::View::kByConcept ? SumsByConcept(found) : SumsByEmployee(found);
    SortSums(page.sums, q.order, q.descending);
    page.rows = static_cast<int>(page.sums.size());
  }
  // Keeps the window inside the rows. With 250 rows and a count of 100, from 240 gives rows 240 to
  // 249, and from 300 is pulled back to 249, giving one row. With no rows, both ends are 0 and the
  // page is empty.
  page.from = std::clamp(q.from, 0, std::max(0, page.rows - 1));
  const int end = std::min(page.rows, page.from + std::max(0, q.count));
  if (q.view == LineQuery::View::kLines) {
    for (int i = page.from; i < end; ++i) page.lines.push_back(*found[static_cast<std::size_t>(i)]);
  } else {
    page.sums = std::vector<LineSum>(page.sums.begin() + page.from, page.sums.begin() + end);
  }
  return Status::Ok();
}

Status JournalView::NowLines(std::int64_t id, bool fresh,
                             std::shared_ptr<const std::vector<PrintedLine>>& lines) {
  const auto now = std::chrono::steady_clock::now();
  {
    // The lock ends with this block because Entry below takes it again, and the dry run then goes
    // without it. Expired entries of any run are dropped here; `fresh` also drops this run's own.
    std::lock_guard lock(mu_);
    now_.remove_if([&](const Now& n) { return now - n.at > kNowFresh || (fresh && n.id == id); });
    for (const Now& n : now_) {
      if (n.id == id) {
        lines = n.lines;
        return Status::Ok();
      }
    }
  }
  JournalEntry entry;
  if (Status s = Entry(id, entry); !s.ok()) return s;
  const JrnRecord& r = entry.run.rec;
  // Pending runs are accepted as well as completed ones; reversals and runs in any other state are
  // refused before a second connection is opened.
  if (!SameText(r.ACTION, kActionRun) ||
      (!SameText(r.STATUS, kRunCompleted) && !SameText(r.STATUS, kRunPending))) {
    return Status::Failure("La corrida " + std::to_string(id) + " no tiene líneas (" +
                           StatusWord(r) + ")");
  }
  // A connection of its own, as a run's: the dry run takes the period's lock while it goes.
  Status opened;
  auto db = OpenDatabase(db_target_, false, opened);
  if (!db) return opened;
  RunOptions options;
  DryRunCapture capture;
  std::ostringstream err;
  if (!DryRunNow(*db, PeriodOf(r), options, false, capture, err) ||
      capture.outcome != RunOutcome::kCompleted) {
    // Trimmed first, so a final newline doesn't become a trailing space; inner newlines then turn
    // into spaces, and "a\nb\n" reads "a b".
    std::string why = RTrim(err.str());
    std::replace(why.begin(), why.end(), '\n', ' ');
    return Status::Failure("La corrida de prueba de ahora no terminó" +
                           (why.empty() ? std::string() : ": " + why));
  }
  auto kept = std::make_shared<const std::vector<PrintedLine>>(std::move(capture.lines));
  lines = kept;
  std::lock_guard lock(mu_);
  // Stamped with the time taken on entry, so the ten minutes include the dry run itself. The
  // newest goes in front, where a lookup meets it first.
  now_.push_front({id, now, kept});
  if (now_.size() > kKeptNow) now_.pop_back();
  return Status::Ok();
}

Status JournalView::PreviewRevert(std::int64_t id, JournalEntry& entry, HeldTotals& held) {
  if (Status s = Entry(id, entry); !s.ok()) return s;
  // Entry has released the lock by now and, having succeeded, has left db_ open.
  std::lock_guard lock(mu_);
  StatusOr<HeldTotals> totals = HeldNoveltyTotals(*db_, id);
  if (!totals.ok()) return totals.status();
  held = *totals;
  return Status::Ok();
}

Status JournalView::Revert(std::int64_t id, std::int64_t expected_held, const RevertBy& by,
                           RevertResult& result) {
  // A connection of its own: the period's lock is held for as long as it lives.
  Status opened;
  auto db = OpenDatabase(db_target_, false, opened);
  if (!db) return opened;
  JournalRun run;
  if (Status s = LoadKnownRun(*db, id, run); !s.ok()) return s;
  const JrnRecord& j = run.rec;
  // Taken before the refusal and the novelties are checked, so both are read with the period
  // locked. Every return below destroys `db`, which lets the lock go.
  if (!db->TryLockPeriod(PeriodLockKey(j.TIPO_NOM, j.CLASE_NOM, j.ANO, j.MES, j.PRD))) {
    return Status::Failure("Ya hay una Generación de Retroactivo en curso para el período " +
                           PeriodText(j));
  }
  StatusOr<std::string> refusal = RevertRefusal(*db, run);
  if (!refusal.ok()) return refusal.status();
  // A failed status above means the question couldn't be answered; a text here is the answer
  // itself, the reason the run can't be reverted.
  if (!refusal->empty()) return Status::Failure(*refusal);
  // What the confirmation named must still be what goes back.
  StatusOr<std::int64_t> held = HeldNovelties(*db, id);
  if (!held.ok()) return held.status();
  // If the page confirmed 12 novelties and 11 are left, the call stops here, before RevertRun.
  if (*held != expected_held) {
    return Status::Failure("Las novedades de la corrida " + std::to_string(id) +
                           " cambiaron desde la confirmación; revise y confirme de nuevo");
  }
  if (Status e = RevertRun(*db, id, by, result); !e.ok()) {
    return Status::Failure("No se pudo revertir la corrida " + std::to_string(id) + ": " + e.text);
  }
  Changed();
  return Status::Ok();
}

Status JournalView::PreviewApproval(std::int64_t id, ApprovalPreview& preview) {
  std::lock_guard lock(mu_);
  if (Status s = Open(); !s.ok()) return s;
  // The leading :: is required: inside the class, the plain name finds this method and hides the
  // free function.
  return ::tavir::PreviewApproval(*db_, id, preview);
}

Status JournalView::Approve(std::int64_t id, const Account& decider, const std::string& origin,
                            ApprovalResult& result,
                            std::optional<std::int64_t> confirmed_taken_back) {
  // A connection of its own: the period's lock is held for as long as it lives.
  Status opened;
  auto db = OpenDatabase(db_target_, false, opened);
  if (!db) return opened;
  // The checks are left to ApproveRun, and its error goes back unchanged, without the prefix
  // Revert adds.
  if (Status e = ApproveRun(*db, id, decider, origin, result, confirmed_taken_back); !e.ok()) {
    return e;
  }
  Changed();
  return Status::Ok();
}

Status JournalView::Reject(std::int64_t id, const Account& decider, const std::string& origin,
                           const std::string& reason) {
  Status opened;
  auto db = OpenDatabase(db_target_, false, opened);
  if (!db) return opened;
  if (Status e = RejectRun(*db, id, decider, origin, reason); !e.ok()) return e;
  Changed();
  return Status::Ok();
}

Status JournalView::Explain(std::int64_t id, const std::string& empleado,
                            const std::string& concepto, const NumberStyle& style,
                            std::string& text, std::vector<std::string>* steps) {
  JournalEntry entry;
  if (Status s = Entry(id, entry); !s.ok()) return s;
  // Only the action is checked, not the status, so a run that isn't completed also gets as far as
  // ExplainEmployee.
  if (!SameText(entry.run.rec.ACTION, kActionRun)) {
    return Status::Failure("La corrida " + std::to_string(id) + " es una reversión");
  }
  Status opened;
  auto db = OpenDatabase(db_target_, false, opened);
  if (!db) return opened;
  std::ostringstream out, err;
  const int status = ExplainEmployee(*db, PeriodOf(entry.run.rec), &entry.run, empleado, concepto,
                                     out, err, style, steps);
  // `text` is set only on success. On failure the collected error output becomes the message, with
  // a general one when it is empty.
  if (status != 0) {
    return Status::Failure(err.str().empty() ? "No se pudo explicar la línea" : err.str());
  }
  text = out.str();
  return Status::Ok();
}

}  // namespace tavir
