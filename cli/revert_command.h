// `tavir revert RUN`: takes back the novelties of a completed run that are still in NVN, in one
// transaction, says how many were already gone (consumed by a payroll), and records the
// reversal in the journal.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/subcommands.h"

namespace tavir {

struct RevertRequest {
  std::string db;
  std::int64_t run = 0;
  std::string usuario;
  bool yes = false;      // no question at a terminal
  bool dry_run = false;  // only say what would be taken back
  std::string style = "reporte";
};

// Exit status: 0 reverted; 2 not revertible (not completed, already reverted, or a run of its
// period in progress); 3 the database refused (nothing changed); 1 no such run or no database.
int RevertCommand(const RevertRequest& request, std::ostream& out, std::ostream& err);

CommandAction AddRevertCommand(CLI::App& command);

}  // namespace tavir
