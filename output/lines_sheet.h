// A run's printed lines as a spreadsheet table (outside/sheet/table.h): one row per line in print
// order, under the report's own headings in Spanish ("Empleado", "Apellidos y nombre",
// "Concepto"...), every amount and hour as a number, and the "Total General" row summing the
// columns the report totals, so the sheet's total equals the report's Total General.
#pragma once

#include <string>
#include <vector>

#include "output/lines_csv.h"
#include "outside/sheet/table.h"

namespace tavir {

// The table of `lines`, named `name` (the sheet's tab: "Corrida 3").
sheet::Table LinesTable(const std::vector<PrintedLine>& lines, const std::string& name);

// The lines added up per concept (in code order) and per employee (in print order): a row each
// with its lines, hours paid and amounts, and the "Total General" row, equal to the lines'.
sheet::Table ConceptTotalsTable(const std::vector<PrintedLine>& lines);
sheet::Table EmployeeTotalsTable(const std::vector<PrintedLine>& lines);

// The amount columns of a printed line in the export's order, with their Spanish headings, the
// kind of figure each holds and whether the report totals it; the comparison's table uses them
// too.
struct LineAmount {
  const char* header;
  sheet::Kind kind;
  bool total;
  double PrintedLine::*field;
};
extern const LineAmount kLineAmounts[9];

}  // namespace tavir
