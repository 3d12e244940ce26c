// The run journal: every run on record. One JRN row per run (completed, cancelled, stopped or dry)
// and per reversal, with the period, the user, the times, the closing message, the counts and
// totals and what the report's header showed; JNV ties each novelty a run added to its run by the
// NVN key; JLN keeps the printed lines of a completed run, as lines-export rows in blocks. A run
// writes its journal in its own transaction, so a run that is taken back leaves its row with its
// status and nothing else, and a killed run leaves nothing at all.
//
// The journal also guards against paying twice (run/double_pay.h): a run for whose employees and
// concepts an earlier completed run of the same period or an overlapping window posted novelties
// still in NVN or paid is cancelled before its first employee, unless it replaces them (those still
// in NVN taken back in its own transaction, when none was paid) or adds them again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "access/audit_trail.h"
#include "output/lines_csv.h"
#include "outside/base/compressor.h"
#include "outside/db/database.h"
#include "outside/db/records.h"
#include "run/double_pay.h"
#include "run/novelty_record.h"
#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// JRN.STATUS values.
inline constexpr char kRunCompleted[] = "completed";
inline constexpr char kRunCancelled[] = "cancelled";
inline constexpr char kRunStopped[] = "stopped";
inline constexpr char kRunDry[] = "dry";
inline constexpr char kRunRunning[] = "running";
// A run that ended with approval in force: its novelties wait in the journal (JPN), not in NVN,
// until another person approves it (then kRunCompleted) or rejects it (kRunRejected).
inline constexpr char kRunPending[] = "pending";
inline constexpr char kRunRejected[] = "rejected";
// JRN.ACTION values.
inline constexpr char kActionRun[] = "run";
inline constexpr char kActionRevert[] = "revert";

// The status as a clerk reads it ("completada", "cancelada", ...; "reversion" for a reversal).
std::string StatusWord(const JrnRecord& run);

// The status as the clerk reads it, a reversal's too: "completada", ... "reversión".
std::string StatusShown(const JrnRecord& run);
// Whether the run's counts and totals are figures to show: not for a run that was cancelled or
// stopped (it wrote nothing).
bool HasFigures(const JrnRecord& run);
// The run's value and hours as they count in NVN: a reversal's are taken back, so negative.
double SignedValue(const JrnRecord& run);
double SignedHours(const JrnRecord& run);

// The period of a run as the clerk writes it: "Q 1 2024/07/1".
std::string PeriodText(const JrnRecord& run);

// The key of the lock that runs and reversals of one payroll period share.
std::string PeriodLockKey(const std::string& tipo, const std::string& clase, const std::string& ano,
                          const std::string& mes, const std::string& prd);

// The key of the posting lock of one payroll (Database::LockPosting).
std::string PostingLockKey(const std::string& tipo, const std::string& clase);

// In the open transaction: removes the journal's rows of number `id` that a journal row removed by
// hand left behind (SQLite gives a removed row's number to the next one), so that a new run or
// reversal of that number starts with nothing of another's.
[[nodiscard]] Status ForgetLeftovers(Database& db, std::int64_t id);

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
  Compressor compressor_;
  std::string packed_;  // the block compressed
  std::int64_t blocks_ = 0, lines_ = 0, printed_employees_ = 0;
  std::string last_employee_;
  bool any_line_ = false;
  std::unique_ptr<NoveltyRecordWriter> record_;  // what the run posts (none for a dry run)
  PostingScope scope_;
  // The earlier runs whose novelties still in NVN a replacing run takes back at its end.
  std::vector<EarlierPay> replaced_;
  std::int64_t replaced_run_ = 0, replaced_novelties_ = 0;
};

// A run of the journal with its number.
struct JournalRun {
  std::int64_t id = 0;
  JrnRecord rec;
};

struct RunListFilter {
  std::string tipo, clase, ano, mes, prd;  // blank: any
  std::string status;                      // a JRN.STATUS value, or blank
  int limit = 50;
};

// The runs newest first; a failure says why the journal cannot be read.
Status ListRuns(Database& db, const RunListFilter& filter, std::vector<JournalRun>& runs);
// One run by number; false when there is none.
bool LoadRun(Database& db, std::int64_t id, JournalRun& run);
// The printed lines of a completed run, in print order. False when its blocks cannot be read.
bool LoadLines(Database& db, std::int64_t id, std::vector<PrintedLine>& lines);
// The same as the lines export's rows (no header), as the run wrote them.
bool LoadLinesCsv(Database& db, std::int64_t id, std::string& csv);
// How many of the novelties run `id` added are still in NVN.
std::int64_t HeldNovelties(Database& db, std::int64_t id);
// What of run `id` a reversal would take back: its novelties still in NVN, their value and hours.
struct HeldTotals {
  std::int64_t count = 0;
  double value = 0, hours = 0;
};
HeldTotals HeldNoveltyTotals(Database& db, std::int64_t id);
// The run that replaced `id` (0 when none).
std::int64_t ReplacedBy(Database& db, std::int64_t id);
// The reversal of `id` (0 when none).
std::int64_t RevertedBy(Database& db, std::int64_t id);

// Why run `run` cannot be reverted (not a completed run, or reverted already); empty when it can.
std::string RevertRefusal(Database& db, const JournalRun& run);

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
