// The journal's lists as spreadsheet tables (outside/sheet/table.h), for the command line's and
// the page's exports: the runs on record, and a comparison of two runs' lines with a summary.
#pragma once

#include <string>
#include <vector>

#include "journal/journal_queries.h"
#include "journal/reversal.h"
#include "journal/run_diff.h"
#include "outside/sheet/table.h"

namespace tavir {

// The runs as `tavir runs` lists them, one row each: number, status, period, start and end,
// user, counts, value and hours (blank for a run cancelled or stopped, which wrote nothing;
// negative for a reversal, which takes them back), and a note (the run replaced or reverted, or
// the message of a run that did not complete). No totals row: runs of several periods and
// states do not add up.
sheet::Table RunsTable(const std::vector<JournalRun>& runs);

// The changed lines of a comparison, one row each: what changed, the employee and concept, each
// amount before and after (a side without the line left blank; each figure of a changed line
// that changed marked), and the adjustment's difference, with a totals row of the adjustments.
// `before` and `after` name the sides ("corrida 3", "ahora").
sheet::Table DiffTable(const RunDiff& diff, const std::string& before, const std::string& after);

// The comparison's summary: the lines and the total adjustment of each side, and the lines
// added, removed, changed and unchanged.
sheet::Table DiffSummaryTable(const RunDiff& diff, const std::string& before,
                              const std::string& after);

}  // namespace tavir
