// `tavir explain --tipo T --clase C --ano Y --mes M --prd P --empleado E [--concepto C]`, or
// `tavir explain RUN --empleado E`: the calculation of that employee's lines step by step, from a
// dry run of the period with the trace kept in memory. For a run of the journal it also says
// whether the data changed since that run, and then shows both results.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/run_command.h"
#include "cli/subcommands.h"

namespace tavir {

struct ExplainRequest {
  RunRequest period;     // db, tipo .. prd (unless run is given)
  std::int64_t run = 0;  // 0: the period of `period`
  std::string empleado;
  std::string concepto;  // empty: every concept
};

// Exit status: 0 explained, 2 the dry run was cancelled, 3 it was stopped, 1 no such run, no
// database or the period cannot be run.
int ExplainCommand(const ExplainRequest& request, std::ostream& out, std::ostream& err);

CommandAction AddExplainCommand(CLI::App& command);

}  // namespace tavir
