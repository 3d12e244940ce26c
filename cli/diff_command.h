// `tavir diff RUN_A RUN_B`, and `tavir diff RUN --dry-run` (what a run of the same period now
// would change): per employee and concept, the lines added, removed and changed with their
// amounts, and the totals; as text, or as CSV with --csv FILE; for a spreadsheet and as a
// picture with --xlsx, --csv-es and --grafico (cli/sheet_exports.h).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/sheet_exports.h"
#include "cli/subcommands.h"

namespace tavir {

struct DiffRequest {
  std::string db;
  std::int64_t run_a = 0, run_b = 0;  // run_b 0 with dry_run: a run now
  bool dry_run = false;
  std::string csv;                // empty: text on standard output
  std::string style = "reporte";  // the number style of the text (the CSV keeps exact figures)
  ExportFiles exports;
};

// Exit status: 0 compared, 2 a run has no lines (not completed) or the dry run was cancelled,
// 3 the dry run was stopped, 1 no such run, no database or the file not written.
int DiffCommand(const DiffRequest& request, std::ostream& out, std::ostream& err);

CommandAction AddDiffCommand(CLI::App& command);

}  // namespace tavir
