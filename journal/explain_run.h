// The explanation of an employee's lines (or of one concept) as `tavir explain` and the web page
// give it: a dry run of that employee now, with both trace switches on and its trace kept in
// memory, said in words and numbers (run/explain.h); for a run of the journal, whether its lines
// are still those of the data now, and both results when not.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "journal/journal_queries.h"
#include "journal/reversal.h"
#include "outside/base/number_style.h"
#include "outside/db/database.h"
#include "run/run_period.h"

namespace tavir {

// The explanation for `period` (of `run` when it is not null) on `out`, its figures in `style`;
// the exit status as `tavir run` gives it (0 explained, 1 the period cannot be run or EMP has no
// such employee, 3 a read refused, or the dry run's own status), the reason on `err` when it is
// not 0. With `steps_apart` not null, each concept's steps come apart there, with the trace's
// own figures and without statements (ExplainFacts::steps_apart).
int ExplainEmployee(Database& db, const PeriodRequest& period, const JournalRun* run,
                    const std::string& empleado, const std::string& concepto, std::ostream& out,
                    std::ostream& err, const NumberStyle& style = ReportStyle(),
                    std::vector<std::string>* steps_apart = nullptr);

}  // namespace tavir
