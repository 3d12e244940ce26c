// The exports of the journal's commands (show, diff, runs) for spreadsheets and print: a
// workbook (--xlsx ARCHIVO), a CSV for a spreadsheet set up for Spanish (--csv-es ARCHIVO) and a
// picture of the run (--grafico ARCHIVO.svg), each written whole or not at all.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "outside/db/database.h"
#include "outside/sheet/table.h"

namespace CLI {
class App;
}

namespace tavir {

struct ExportFiles {
  std::string xlsx;     // the workbook; empty: none
  std::string csv_es;   // the Spanish CSV of the first table; empty: none
  std::string picture;  // the SVG picture; empty: none
  bool any() const { return !xlsx.empty() || !csv_es.empty() || !picture.empty(); }
};

// False (said on `err`) when a file asked for is one of the payroll database's own files: an
// export written there would destroy the database.
bool ExportsClearOfDatabase(const Database& db, const ExportFiles& files, std::ostream& err);

// Writes the files asked for: the tables as the workbook's sheets under `title`, the first table
// as the CSV, `svg` as the picture (a command without a picture passes ""; asking for one is
// then refused before anything is written). Each file written is named on `out`. False, said on
// `err` with the file and why, when one cannot be written (the others asked for are written).
bool WriteExports(const ExportFiles& files, const std::string& title,
                  const std::vector<sheet::Table>& tables, const std::string& svg,
                  std::ostream& out, std::ostream& err);

}  // namespace tavir

namespace tavir {

// Adds --xlsx ARCHIVO and --csv-es ARCHIVO (and with `picture`, --grafico ARCHIVO.svg) to a
// command.
void AddExportOptions(CLI::App& command, ExportFiles& files, bool picture);

// Adds --papel PAPEL (carta, oficio, a4 or propio; outside/report/paper.h) to a command: another
// name is refused with the names there are, and the name is kept as the paper's own ("A4" as
// "a4").
void AddPaperOption(CLI::App& command, std::string& paper);

}  // namespace tavir
