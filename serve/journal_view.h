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

#include "journal/approval.h"
#include "journal/journal_queries.h"
#include "journal/reversal.h"
#include "journal/run_diff.h"
#include "outside/base/number_style.h"
#include "outside/base/status.h"
#include "outside/db/database.h"
#include "serve/line_search.h"

namespace tavir {

// A run of the journal with what the page shows beside its row.
struct JournalEntry {
  JournalRun run;
  std::int64_t held = 0;         // its novelties still in NVN
  std::int64_t replaced_by = 0;  // the run that replaced it, or 0
  std::int64_t reverted_by = 0;  // its reversal, or 0
  std::string refusal;           // why it cannot be reverted; empty when it can
};

// The lines of a run the page asks for: those a search finds (serve/line_search.h), as lines or
// as their sums per concept or per employee, sorted by one column, from row `from` on.
struct LineQuery {
  enum class View { kLines, kByConcept, kByEmployee };
  LineSearch search;
  View view = View::kLines;
  std::string order = "empleado";  // one of LineOrders(), or of SumOrders() for the sums
  bool descending = false;
  int from = 0, count = 100;
};

struct LinePage {
  int total = 0;     // the run's lines
  int matching = 0;  // the lines found
  int rows = 0;      // the rows of the view: the lines found, or their concepts or employees
  int from = 0;
  std::vector<PrintedLine> lines;  // the rows asked for, in the lines' view
  std::vector<LineSum> sums;       // the rows asked for, in a view of sums
  LineSum sum;                     // of every line found
  std::vector<LineSum> concepts;   // every concept of the run, with its description
};

class JournalView {
 public:
  explicit JournalView(std::string db);

  // The runs newest first as of `generation` (a count that grows with every run or reversal
  // ended): read again when it has grown since the last read, or, when no run of this server is
  // `under_way`, when the last read is a few seconds old.
  Status Runs(std::uint64_t generation, bool under_way, std::vector<JournalEntry>& runs);
  Status Entry(std::int64_t id, JournalEntry& entry);
  Status Lines(std::int64_t id, const LineQuery& query, LinePage& page);
  // The lines a dry run of run `id`'s period prints now (run/dry_run_now.h), nothing written;
  // kept a few minutes, so that a comparison's downloads show the same lines as the comparison.
  // `fresh` runs it again. A failure says why the dry run could not be made or did not complete.
  Status NowLines(std::int64_t id, bool fresh,
                  std::shared_ptr<const std::vector<PrintedLine>>& lines);
  // The printed lines of a completed run.
  Status RunLines(std::int64_t id, std::shared_ptr<const std::vector<PrintedLine>>& lines);
  // What a reversal of the run would take back.
  Status PreviewRevert(std::int64_t id, JournalEntry& entry, HeldTotals& held);
  // Takes the run's novelties back, as `tavir revert` does, when the novelties still in NVN are
  // `expected_held` (what the confirmation named); otherwise nothing changes.
  Status Revert(std::int64_t id, std::int64_t expected_held, const RevertBy& by,
                RevertResult& result);
  // What approving pending run `id` would do now (journal/approval.h); nothing is written.
  Status PreviewApproval(std::int64_t id, ApprovalPreview& preview);
  // Approves or rejects pending run `id` as the account `decider` (journal/approval.h), on a
  // connection of its own; an approval confirmed on the page names what it takes back.
  Status Approve(std::int64_t id, const Account& decider, const std::string& origin,
                 ApprovalResult& result, std::optional<std::int64_t> confirmed_taken_back);
  Status Reject(std::int64_t id, const Account& decider, const std::string& origin,
                const std::string& reason);
  // The explanation of an employee's lines (or of one concept), as `tavir explain RUN` gives it,
  // its figures in `style`; with `steps` not null, each concept's steps come apart there, in words
  // with the trace's own figures and without the statements.
  Status Explain(std::int64_t id, const std::string& empleado, const std::string& concepto,
                 const NumberStyle& style, std::string& text,
                 std::vector<std::string>* steps = nullptr);
  // Forgets the runs list: the next Runs reads it again.
  void Changed();

 private:
  Status Open();  // under mu_
  Status FillEntry(JournalEntry& entry);

  const std::string db_target_;
  std::mutex mu_;
  std::unique_ptr<Database> db_;
  bool have_runs_ = false;
  std::uint64_t runs_generation_ = 0;
  std::chrono::steady_clock::time_point runs_read_{};
  std::vector<JournalEntry> runs_;
  // The lines of the last runs opened, the latest first.
  std::list<std::pair<std::int64_t, std::shared_ptr<const std::vector<PrintedLine>>>> lines_;
  // The lines of the last dry runs now, by the run whose period they ran, with when they ran.
  struct Now {
    std::int64_t id = 0;
    std::chrono::steady_clock::time_point at;
    std::shared_ptr<const std::vector<PrintedLine>> lines;
  };
  std::list<Now> now_;
};

}  // namespace tavir
