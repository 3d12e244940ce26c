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
  bool yes = false;       // no question at a terminal
  bool dry_run = false;   // only say what would be taken back
  std::string reason;     // why (required where approval is in force)
  bool approval = false;  // approval required by the configuration
  std::string style = "reporte";
};

// Where approval is in force (the database's setting or the configuration's), the machine's login
// must be an active TAVIR account with the aprobador role, and a reason is required.
// Exit status: 0 reverted; 2 not revertible (not completed, already reverted, or a run of its
// period in progress; no right to revert); 3 the database refused (nothing changed); 1 no such run
// or no database.
int RevertCommand(const RevertRequest& request, std::ostream& out, std::ostream& err);

CommandAction AddRevertCommand(CLI::App& command);

}  // namespace tavir
