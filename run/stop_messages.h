// What the run says when it cannot start or cannot go on: the line
// after a refusal naming where the run was, the closing line of a stopped run, and the messages
// of a database that is locked, cannot be written or lost its connection. Also the check, inside
// the run transaction, that the database takes the run's writes at all.
#pragma once

#include <string>

#include "outside/base/status.h"
#include "outside/base/stop.h"
#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// Sends the run's kinds of write (a novelty, a trace row) without a row to write, so that a
// database that refuses writes says so before the first employee. On PostgreSQL the statements
// also take the tables' write locks for the rest of the transaction.
Status ProbeWrites(Database& db);

// "Tabla HSL, empleado E2, concepto R100": where the refused statement stopped the run; a part
// the run was not in shows as "ninguno".
std::string WhereStopped(const RunState& rs, const RunStopped& stop);

// The closing line of a stopped run: why, when the fault tells, and that nothing was written.
std::string StoppedNothingWritten(Fault fault, const App& app);

// A run transaction that could not begin, or a database that refused the write check: what
// happened and what to do. The exit status that goes with it: 2 locked, 1 not writable, 3 other.
std::string CannotStart(const Status& e, const App& app);
int CannotStartStatus(const Status& e);

// The count of refused novelties out of the run's novelties.
std::string FailedNovelties(const RunState& rs);

// The line said while the run waits for a lock, once a second has gone.
std::string WaitingFor(const std::string& what, int seconds);

}  // namespace tavir
