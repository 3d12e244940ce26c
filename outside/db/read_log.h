// A log of the reads a run makes, and their replay. A connection wrapped by RecordReads writes
// to a file, in order, every query it runs (statement text and bound values), every row fetched
// from each query's cursor, each cursor's end, and the start and end of the run transaction.
// ReplayReads runs that log again on a connection: the same statements with the same values, the
// same rows fetched (every column read), in the same order and transaction, and nothing else.
// It shows what a run asks of its database, statement by statement or by blocks, and lets that
// be measured apart from the run's computation and output.
#pragma once

#include <memory>
#include <string>

#include "outside/db/database.h"

namespace tavir {

// `inner` with its reads logged to `path` (created or replaced). Null, with a reason in `status`,
// when the file cannot be created. Writes (Execute) are passed on and not logged.
std::unique_ptr<Database> RecordReads(std::unique_ptr<Database> inner, const std::string& path,
                                      Status& status);

struct ReplayCounts {
  long statements = 0;  // queries run
  long rows = 0;        // rows fetched
};

// Runs the reads logged in `path` on `db`; a logged transaction is rolled back at its end, so
// the replay writes nothing. A failure when the log cannot be read or a statement is refused.
Status ReplayReads(Database& db, const std::string& path, ReplayCounts& counts);

}  // namespace tavir
