// The run journal as the web page reads it. While a run of this server goes, the runs list is
// read again only when a run or a reversal has ended since it was last read (RunBoard counts
// them), so pages polling it never read the database while a run writes; otherwise at most every
// few seconds, for the runs of the command line; a run's printed lines are kept for the last runs
// opened (a completed run's lines never change). The lines are filtered and sorted here, in memory:
// no value the page sends becomes SQL text. Reversals and explanations open a connection of their
// own, as the command line does (the period's lock lives as long as its connection).
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "outside/base/status.h"
#include "outside/db/database.h"
#include "run/approval.h"
#include "run/journal.h"
#include "run/run_diff.h"

namespace tavir {

// A run of the journal with what the page shows beside its row.
struct JournalEntry {
  JournalRun run;
  std::int64_t held = 0;         // its novelties still in NVN
  std::int64_t replaced_by = 0;  // the run that replaced it, or 0
  std::int64_t reverted_by = 0;  // its reversal, or 0
  std::string refusal;           // why it cannot be reverted; empty when it can
};

// The lines of a run the page asks for: those of an employee and a concept (either blank: any),
// sorted by one column, from line `from` on.
struct LineQuery {
  std::string empleado, concepto;
  std::string order = "empleado";  // one of LineOrders()
  bool descending = false;
  int from = 0, count = 100;
};

struct LinePage {
  int total = 0, matching = 0, from = 0;
  std::vector<PrintedLine> lines;
};

class JournalView {
 public:
  explicit JournalView(std::string db);

  // The sort columns of the lines.
  static const std::vector<std::string>& LineOrders();

  // The runs newest first as of `generation` (a count that grows with every run or reversal
  // ended): read again when it has grown since the last read, or, when no run of this server is
  // `under_way`, when the last read is a few seconds old.
  Status Runs(std::uint64_t generation, bool under_way, std::vector<JournalEntry>& runs);
  Status Entry(std::int64_t id, JournalEntry& entry);
  Status Lines(std::int64_t id, const LineQuery& query, LinePage& page);
  Status Diff(std::int64_t before, std::int64_t after, RunDiff& diff);
  // What a reversal of the run would take back.
  Status PreviewRevert(std::int64_t id, JournalEntry& entry, HeldTotals& held);
  // Takes the run's novelties back, as `tavir revert` does, when the novelties still in NVN are
  // `expected_held` (what the confirmation named); otherwise nothing changes.
  Status Revert(std::int64_t id, std::int64_t expected_held, const RevertBy& by,
                RevertResult& result);
  // Approves or rejects pending run `id` as the account `decider` (run/approval.h), on a
  // connection of its own.
  Status Approve(std::int64_t id, const Account& decider, const std::string& origin,
                 ApprovalResult& result);
  Status Reject(std::int64_t id, const Account& decider, const std::string& origin,
                const std::string& reason);
  // The explanation of an employee's lines (or of one concept), as `tavir explain RUN` gives it.
  Status Explain(std::int64_t id, const std::string& empleado, const std::string& concepto,
                 std::string& text);
  // Forgets the runs list: the next Runs reads it again.
  void Changed();

 private:
  Status Open();  // under mu_
  Status FillEntry(JournalEntry& entry);
  Status LinesOf(std::int64_t id, std::shared_ptr<const std::vector<PrintedLine>>& lines);

  const std::string db_target_;
  std::mutex mu_;
  std::unique_ptr<Database> db_;
  bool have_runs_ = false;
  std::uint64_t runs_generation_ = 0;
  std::chrono::steady_clock::time_point runs_read_{};
  std::vector<JournalEntry> runs_;
  // The lines of the last runs opened, the latest first.
  std::list<std::pair<std::int64_t, std::shared_ptr<const std::vector<PrintedLine>>>> lines_;
};

}  // namespace tavir
