// `tavir init-db`: creates the tables that are missing in a database (payroll tables and TAVIR's
// own); never drops or changes data.
#pragma once

#include <ostream>
#include <string>

#include "cli/subcommands.h"

namespace tavir {

// Exit status: 0 the tables are there, 1 the database cannot be opened or refused a table.
int InitDbCommand(const std::string& target, std::ostream& out, std::ostream& err);

CommandAction AddInitDbCommand(CLI::App& command);

}  // namespace tavir
