// The journal of one run, written by the run itself through its connection and transaction: its
// JRN row (running, then completed, pending approval, cancelled, stopped or dry), the blocks of its
// printed lines (JLN), the record of what it posted (JNR) and the links of its novelties (JNV). A
// run that is taken back leaves its row with its status and nothing else, and a killed run leaves
// nothing at all. The journal's readers (runs, show, reversals, reprints...) are in journal/.
//
// The journal also guards against paying twice (run/double_pay.h): a run for whose employees and
// concepts an earlier completed run of the same period or an overlapping window posted novelties
// still in NVN or paid is cancelled before its first employee, unless it replaces them (those still
// in NVN taken back in its own transaction, when none was paid) or adds them again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "access/audit_trail.h"
#include "output/lines_csv.h"
#include "outside/db/database.h"
#include "outside/db/records.h"
#include "run/double_pay.h"
#include "run/journal_rows.h"
#include "run/novelty_record.h"
#include "run/packed_blocks.h"
#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// The journal of one run, written through the run's connection and transaction.
class RunJournal : public PrintedLineKeeper {
 public:
  explicit RunJournal(App& app);

  // Adds the run's row (status running) in the open run transaction; a dry run's row waits for
  // RecordDryRun. Throws RunStopped when the database refuses it.
  void Open();
  // The run number (0 before Open, and for a dry run until RecordDryRun).
  std::int64_t run() const { return run_; }

  // Before the first employee: true when the run may go on. An earlier completed run that counts
  // (run/double_pay.h) cancels it (message shown, false) unless the options say to add the
  // novelties again or to replace them and none was paid; replaced novelties are taken back at
  // the run's end, in the run transaction. A dry run is never held back; it says what a real run
  // would meet.
  bool GuardDoublePay(RunState& rs);

  void Keep(const std::string& empleado, const RunState& rs) override;
  // Each novelty the run added, for the journal's record of what it posted.
  void KeepNovelty(const NvnRecord& novelty) override;
  // The blocks of lines and of the record of novelties are compressed on `side` (see there).
  void WorkAside(SideWork* side) override;
  void BlockEnds() override;

  // At the normal end, before the commit: the run's novelties (the NVN rows of its period added
  // after `last_id`) linked to it, the last block of lines written and the row completed.
  void Complete(const RunState& rs, std::int64_t last_id);
  // A run that ends cancelled or stopped: its lines are dropped and its row keeps the status and
  // the closing message. Refusals are ignored (the run is ending already).
  void EndWithout(const RunState& rs, const char* status);
  // A dry run, after its rollback: its row alone (status dry when it completed), in a
  // transaction of its own. Nothing for a run that is not dry.
  void RecordDryRun(const RunState& rs, const char* status);

 private:
  void FillRow(const RunState& rs, const char* status);
  // The end of a run with approval in force: its novelties moved into the journal, its row
  // pending approval.
  void CompletePending(const RunState& rs, std::int64_t last_id);
  // The run's row of the audit trail, in the run transaction.
  void Audit(const char* status);
  // Who runs it: the preparer the options name, else the report's user.
  Actor RunActor() const;
  void FlushLines();
  // The blocks of lines compressed so far, added to JLN in their order.
  void AddPackedLines();
  // The run's novelty concepts, the statement of its employees, and both with its period and
  // window.
  std::vector<std::string> NoveltyConcepts(RunState& rs);
  std::string EmployeeSelection(const RunState& rs, std::vector<Value>& params) const;
  PostingScope Scope(RunState& rs);

  App& app_;
  Table<JrnRecord> jrn_;
  Table<JlnRecord> jln_;
  std::int64_t run_ = 0;
  std::string started_;
  CompactLinesBlock block_;  // lines not written yet
  PackedBlocks packed_;      // blocks of lines being compressed
  bool aside_ = false;       // they are compressed on other threads
  std::int64_t blocks_ = 0, lines_ = 0, printed_employees_ = 0;
  std::string last_employee_;
  bool any_line_ = false;
  std::unique_ptr<NoveltyRecordWriter> record_;  // what the run posts (none for a dry run)
  PostingScope scope_;
  // The earlier runs whose novelties still in NVN a replacing run takes back at its end.
  std::vector<EarlierPay> replaced_;
  std::int64_t replaced_run_ = 0, replaced_novelties_ = 0;
};

}  // namespace tavir
