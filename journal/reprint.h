// Printing a run's report again from the journal: the same layout fed with the run's printed
// lines and header values as the journal kept them, so the pages are those of the first print
// (the date and time of printing aside), sent to the device chosen now. NVN is not read.
#pragma once

#include <vector>

#include "journal/journal_queries.h"
#include "journal/reversal.h"
#include "output/lines_csv.h"
#include "run/tavir.h"
#include "state/context.h"

namespace tavir {

// Prints the report of `run` with its `lines` through app.options' device (metafile export,
// preview and printing as the run does them). kCancelled when no device was chosen, kStopped
// (said) when the device request is malformed or the pages cannot be written.
RunOutcome Reprint(App& app, const JournalRun& run, const std::vector<PrintedLine>& lines);

}  // namespace tavir
