#include "serve/journal_view.h"

#include <algorithm>
#include <sstream>

#include "outside/base/text.h"
#include "outside/db/schema_check.h"
#include "run/dry_run_now.h"
#include "run/explain_run.h"

namespace tavir {
namespace {

// How many runs' lines are kept.
constexpr std::size_t kKeptLines = 4;
constexpr int kListedRuns = 200;
// With no run of this server under way, the list is read again when older than this.
constexpr std::chrono::seconds kListFresh{5};

// The value of a line that a column sorts by: a text or a number.
struct SortKey {
  const std::string* text = nullptr;
  double number = 0;
};

SortKey KeyOf(const PrintedLine& l, const std::string& order) {
  if (order == "nombre") return {&l.APENMB};
  if (order == "concepto") return {&l.CONCEPTO};
  if (order == "descripcion") return {&l.DESCRIPCION};
  if (order == "factor") return {nullptr, l.FCTBSC};
  if (order == "slrant") return {nullptr, l.SLRANT};
  if (order == "slract") return {nullptr, l.SLRACT};
  if (order == "horas") return {nullptr, l.HORPGDCPT};
  if (order == "pagado") return {nullptr, l.VLRPGDCPT};
  if (order == "total") return {nullptr, l.VLRTTLCPT};
  if (order == "reajuste") return {nullptr, l.VLRRETCPT};
  return {&l.EMPLEADO};
}

}  // namespace

JournalView::JournalView(std::string db) : db_target_(std::move(db)) {}

const std::vector<std::string>& JournalView::LineOrders() {
  static const std::vector<std::string> orders = {"empleado", "nombre", "concepto", "descripcion",
                                                  "factor",   "slrant", "slract",   "horas",
                                                  "pagado",   "total",  "reajuste"};
  return orders;
}

Status JournalView::Open() {
  if (db_) return Status::Ok();
  Status opened;
  db_ = OpenDatabase(db_target_, false, opened);
  return db_ ? Status::Ok() : opened;
}

Status JournalView::FillEntry(JournalEntry& e) {
  e.held = HeldNovelties(*db_, e.run.id);
  e.replaced_by = ReplacedBy(*db_, e.run.id);
  e.reverted_by = RevertedBy(*db_, e.run.id);
  e.refusal = RevertRefusal(*db_, e.run);
  return Status::Ok();
}

void JournalView::Changed() {
  std::lock_guard lock(mu_);
  have_runs_ = false;
}

Status JournalView::Runs(std::uint64_t generation, bool under_way,
                         std::vector<JournalEntry>& runs) {
  std::lock_guard lock(mu_);
  const auto now = std::chrono::steady_clock::now();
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
  if (!LoadRun(*db_, id, entry.run)) {
    return Status::Failure("No hay una corrida " + std::to_string(id) + " en el diario");
  }
  return FillEntry(entry);
}

Status JournalView::LinesOf(std::int64_t id,
                            std::shared_ptr<const std::vector<PrintedLine>>& lines) {
  std::lock_guard lock(mu_);
  for (auto it = lines_.begin(); it != lines_.end(); ++it) {
    if (it->first == id) {
      lines = it->second;
      lines_.splice(lines_.begin(), lines_, it);
      return Status::Ok();
    }
  }
  if (Status s = Open(); !s.ok()) return s;
  JournalRun run;
  if (!LoadRun(*db_, id, run)) {
    return Status::Failure("No hay una corrida " + std::to_string(id) + " en el diario");
  }
  auto read = std::make_shared<std::vector<PrintedLine>>();
  if (!LoadLines(*db_, id, *read)) {
    return Status::Failure("No se pueden leer las líneas de la corrida " + std::to_string(id));
  }
  lines = read;
  lines_.emplace_front(id, std::move(read));
  if (lines_.size() > kKeptLines) lines_.pop_back();
  return Status::Ok();
}

Status JournalView::Lines(std::int64_t id, const LineQuery& q, LinePage& page) {
  std::shared_ptr<const std::vector<PrintedLine>> all;
  if (Status s = LinesOf(id, all); !s.ok()) return s;
  std::vector<const PrintedLine*> chosen;
  for (const PrintedLine& l : *all) {
    if (!q.empleado.empty() && !SameText(l.EMPLEADO, q.empleado)) continue;
    if (!q.concepto.empty() && !SameCode(l.CONCEPTO, q.concepto)) continue;
    chosen.push_back(&l);
  }
  // Stable: lines of equal keys keep the report's order.
  std::stable_sort(chosen.begin(), chosen.end(), [&](const PrintedLine* a, const PrintedLine* b) {
    const SortKey ka = KeyOf(*a, q.order), kb = KeyOf(*b, q.order);
    const bool less = ka.text ? *ka.text < *kb.text : ka.number < kb.number;
    const bool more = ka.text ? *kb.text < *ka.text : kb.number < ka.number;
    return q.descending ? more : less;
  });
  page.total = static_cast<int>(all->size());
  page.matching = static_cast<int>(chosen.size());
  page.from = std::clamp(q.from, 0, std::max(0, page.matching - 1));
  const int end = std::min(page.matching, page.from + q.count);
  for (int i = page.from; i < end; ++i) page.lines.push_back(*chosen[static_cast<std::size_t>(i)]);
  return Status::Ok();
}

Status JournalView::Diff(std::int64_t before, std::int64_t after, RunDiff& diff) {
  std::shared_ptr<const std::vector<PrintedLine>> a, b;
  if (Status s = LinesOf(before, a); !s.ok()) return s;
  if (Status s = LinesOf(after, b); !s.ok()) return s;
  diff = DiffLines(*a, *b);
  return Status::Ok();
}

Status JournalView::PreviewRevert(std::int64_t id, JournalEntry& entry, HeldTotals& held) {
  if (Status s = Entry(id, entry); !s.ok()) return s;
  std::lock_guard lock(mu_);
  held = HeldNoveltyTotals(*db_, id);
  return Status::Ok();
}

Status JournalView::Revert(std::int64_t id, std::int64_t expected_held, const RevertBy& by,
                           RevertResult& result) {
  // A connection of its own: the period's lock is held for as long as it lives.
  Status opened;
  auto db = OpenDatabase(db_target_, false, opened);
  if (!db) return opened;
  JournalRun run;
  if (!LoadRun(*db, id, run)) {
    return Status::Failure("No hay una corrida " + std::to_string(id) + " en el diario");
  }
  const JrnRecord& j = run.rec;
  if (!db->TryLockPeriod(PeriodLockKey(j.TIPO_NOM, j.CLASE_NOM, j.ANO, j.MES, j.PRD))) {
    return Status::Failure("Ya hay una Generación de Retroactivo en curso para el período " +
                           PeriodText(j));
  }
  if (std::string refusal = RevertRefusal(*db, run); !refusal.empty()) {
    return Status::Failure(refusal);
  }
  // What the confirmation named must still be what goes back.
  if (HeldNovelties(*db, id) != expected_held) {
    return Status::Failure("Las novedades de la corrida " + std::to_string(id) +
                           " cambiaron desde la confirmación; revise y confirme de nuevo");
  }
  if (Status e = RevertRun(*db, id, by, result); !e.ok()) {
    return Status::Failure("No se pudo revertir la corrida " + std::to_string(id) + ": " + e.text);
  }
  Changed();
  return Status::Ok();
}

Status JournalView::Approve(std::int64_t id, const Account& decider, const std::string& origin,
                            ApprovalResult& result) {
  // A connection of its own: the period's lock is held for as long as it lives.
  Status opened;
  auto db = OpenDatabase(db_target_, false, opened);
  if (!db) return opened;
  if (Status e = ApproveRun(*db, id, decider, origin, result); !e.ok()) return e;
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
                            const std::string& concepto, std::string& text) {
  JournalEntry entry;
  if (Status s = Entry(id, entry); !s.ok()) return s;
  if (!SameText(entry.run.rec.ACTION, kActionRun)) {
    return Status::Failure("La corrida " + std::to_string(id) + " es una reversión");
  }
  Status opened;
  auto db = OpenDatabase(db_target_, false, opened);
  if (!db) return opened;
  std::ostringstream out, err;
  const int status =
      ExplainEmployee(*db, PeriodOf(entry.run.rec), &entry.run, empleado, concepto, out, err);
  if (status != 0) {
    return Status::Failure(err.str().empty() ? "No se pudo explicar la línea" : err.str());
  }
  text = out.str();
  return Status::Ok();
}

}  // namespace tavir
