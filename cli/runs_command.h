// `tavir runs`: the runs of the journal, newest first, optionally of one period or status; the
// list for a spreadsheet with --xlsx and --csv-es (cli/sheet_exports.h).
#pragma once

#include <ostream>
#include <string>

#include "cli/sheet_exports.h"
#include "cli/subcommands.h"
#include "journal/journal_queries.h"
#include "journal/reversal.h"

namespace tavir {

struct RunsRequest {
  std::string db;
  RunListFilter filter;
  std::string estado;             // "completada", "cancelada", "detenida", "prueba" or blank
  std::string style = "reporte";  // the number style of the figures and dates
  ExportFiles exports;            // no picture
};

// Exit status: 0 listed, 1 the database cannot be read, the status is not known or a file not
// written.
int RunsCommand(const RunsRequest& request, std::ostream& out, std::ostream& err);

CommandAction AddRunsCommand(CLI::App& command);

}  // namespace tavir
