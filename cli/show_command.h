// `tavir show RUN`: a run's record and totals from the journal; with --lines-csv its printed
// lines as the lines export holds them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/subcommands.h"

namespace tavir {

struct ShowRequest {
  std::string db;
  std::int64_t run = 0;
  std::string lines_csv;          // empty: no export
  std::string style = "reporte";  // the number style of the figures and dates
};

// Exit status: 0 shown, 1 no such run, the database cannot be read or the file not written.
int ShowCommand(const ShowRequest& request, std::ostream& out, std::ostream& err);

CommandAction AddShowCommand(CLI::App& command);

}  // namespace tavir
