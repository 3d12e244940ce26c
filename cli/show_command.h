// `tavir show RUN`: a run's record and totals from the journal; with --lines-csv its printed
// lines as the lines export holds them; with --xlsx, --csv-es and --grafico its lines for a
// spreadsheet and its picture (cli/sheet_exports.h).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/sheet_exports.h"
#include "cli/subcommands.h"

namespace tavir {

struct ShowRequest {
  std::string db;
  std::int64_t run = 0;
  std::string lines_csv;          // empty: no export
  std::string style = "reporte";  // the number style of the figures and dates
  ExportFiles exports;
};

// Exit status: 0 shown, 1 no such run, the database cannot be read or a file not written, 2 the
// run has no lines to export (it did not complete).
int ShowCommand(const ShowRequest& request, std::ostream& out, std::ostream& err);

CommandAction AddShowCommand(CLI::App& command);

}  // namespace tavir
