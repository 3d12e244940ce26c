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

// Exit status: 0 completed, 2 cancelled, 3 stopped, 1 could not start.
int RunCommand(const RunRequest& request, std::ostream& out, std::ostream& err);

}  // namespace tavir
