// The journal's rows as the run and the journal's readers both understand them: the codes of
// JRN.STATUS and JRN.ACTION, how a row reads for a clerk, the keys of the period's and the
// payroll's locks, and the housekeeping of a number the journal gives again.
#pragma once

#include <cstdint>
#include <string>

#include "outside/base/status.h"
#include "outside/base/status_or.h"
#include "outside/db/database.h"
#include "outside/db/records.h"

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

// The posting lock of a journal run's payroll (Database::LockPosting), held until this goes: no
// run of the payroll counts what NVN holds while a decision or a reversal changes it. Taken
// before the transaction begins.
class PostingHold {
 public:
  explicit PostingHold(Database& db) : db_(db) {}
  ~PostingHold();
  PostingHold(const PostingHold&) = delete;
  PostingHold& operator=(const PostingHold&) = delete;
  // The lock of `run`'s payroll: every employee's when the run was for an employee group.
  [[nodiscard]] Status Take(const JrnRecord& run);

 private:
  Database& db_;
  bool held_ = false;
};

// A run of the journal with its number.
struct JournalRun {
  std::int64_t id = 0;
  JrnRecord rec;
};

// The surrogate key this connection added last (a new journal row's number).
[[nodiscard]] StatusOr<std::int64_t> LastAddedId(Database& db);

// In the open transaction: removes the journal's rows of number `id` that a journal row removed by
// hand left behind (SQLite gives a removed row's number to the next one), so that a new run or
// reversal of that number starts with nothing of another's.
[[nodiscard]] Status ForgetLeftovers(Database& db, std::int64_t id);

}  // namespace tavir
