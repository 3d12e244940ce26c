// What the journal's commands (runs, show, revert, reprint, diff, explain) share: the database
// opened and checked as `run` opens it, and a run number read from the command line.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "cli/run_command.h"
#include "journal/dry_run_now.h"
#include "journal/explain.h"
#include "journal/journal_queries.h"
#include "journal/reversal.h"
#include "outside/db/database.h"
#include "run/tavir.h"

namespace tavir {

// The database of `target`, with every table the run and the journal use. Null (said on `err`)
// when it cannot be opened or a table or column is missing.
std::unique_ptr<Database> OpenJournalDatabase(const std::string& target, std::ostream& err);

// False (said on `err`) when an output file that a person named would be one of the database's
// own files: writing it would destroy the payroll file.
bool OutputClearOfDatabase(const Database& db, const std::string& path, std::ostream& err);

// The run `id` of the journal; false (said on `err`) when there is none.
bool FindRun(Database& db, std::int64_t id, JournalRun& run, std::ostream& err);

// The dry run of run/dry_run_now.h for the request's period and options.
bool DryRunNow(Database& db, RunRequest request, bool trace, DryRunCapture& capture,
               std::ostream& err);

// The request of a run of the same period as the journal's `run`, with its company and user.
RunRequest SamePeriod(const std::string& db, const JrnRecord& run);

}  // namespace tavir
