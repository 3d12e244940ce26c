// `tavir run`: opens the database, positions the payroll-type parameter row and the payroll row,
// sets the period globals and runs the retroactive run; answers the exit status.
#pragma once

#include <ostream>
#include <string>

#include "state/context.h"

namespace tavir {

struct RunRequest {
  std::string db;
  std::string tipo, clase, ano, mes, prd;
  std::string empresa, usuario;
  RunOptions options;
};

// Exit status: 0 completed, 2 cancelled, 3 stopped, 1 could not start, 4 completed with the
// novelties posted but the report not delivered to an output it was asked for; Ctrl-C and
// SIGTERM end a run with 130 and 143 before its commit, with 4 after it.
int RunCommand(const RunRequest& request, std::ostream& out, std::ostream& err);

// Positions the PRT and NOM buffers for the request's type and class and sets GLO:TIPO_NOM ..
// GLO:USUARIO, as a run needs them. 0 when positioned; otherwise (said on `err`) the exit
// status: 1 when there is no PRT row, 3 when its read was refused.
int PositionPeriod(App& app, const RunRequest& request, std::ostream& err);

}  // namespace tavir
