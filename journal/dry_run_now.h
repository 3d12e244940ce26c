// A dry run of a payroll period on the database as it is now: the report to a private folder
// that is removed again, nothing written and nothing recorded in the run journal; its printed
// lines kept in memory and, when asked for, its trace lines, the run's state at each printed line
// and the novelties it would have added. The comparison of a run with what a run now would print
// and the explanation of an employee's lines are built on it, for the command line and the page.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "journal/explain.h"
#include "outside/db/database.h"
#include "run/run_period.h"
#include "run/tavir.h"

namespace tavir {

struct DryRunCapture {
  std::vector<PrintedLine> lines;
  std::vector<std::string> trace;
  std::vector<NvnRecord> novelties;
  std::vector<ConceptSnapshot> printed;  // with the trace: the state each line was printed with
  RunOutcome outcome = RunOutcome::kStopped;
};

// The dry run of `period` with `options` (only_employee and only_concept narrow it). With `trace`
// both trace switches are on and the lines are kept in memory instead of RRU. False (said on
// `err`) when the period cannot be run (no PRT row, a folder cannot be made); a refused read of
// the period's rows is a stopped dry run (outcome kStopped, said on `err`). The run's own
// messages go to `err`.
bool DryRunNow(Database& db, const PeriodRequest& period, RunOptions options, bool trace,
               DryRunCapture& capture, std::ostream& err);

// The period of a journal's run, with its company and user.
PeriodRequest PeriodOf(const JrnRecord& run);

}  // namespace tavir
