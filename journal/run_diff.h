// Comparing the printed lines of two runs of a period (or of a run and what a run now would
// print): per employee and concept, the lines added, removed and changed with their amounts, and
// the totals of both. A line is matched by its employee and concept (and, for a concept listed
// twice, by its place among that employee's lines of the concept).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "output/lines_csv.h"
#include "outside/base/number_style.h"
#include "outside/base/status.h"

namespace tavir {

struct LineChange {
  enum class Kind { kAdded, kRemoved, kChanged };
  Kind kind = Kind::kChanged;
  PrintedLine before, after;  // before: blank for an added line; after: for a removed one
};

struct RunDiff {
  std::vector<LineChange> changes;  // by employee, then concept
  long lines_before = 0, lines_after = 0, unchanged = 0;
  double total_before = 0, total_after = 0;  // sums of the adjustments (VLRRETCPT)
};

RunDiff DiffLines(const std::vector<PrintedLine>& before, const std::vector<PrintedLine>& after);

// The differences in Spanish words, one line per changed line and the totals; `before` and
// `after` name the two sides ("corrida 3", "ahora"). Amounts in `style`, rounded for reading (a
// change that the rounding would hide is shown in full).
void WriteDiffText(const RunDiff& diff, const std::string& before, const std::string& after,
                   std::ostream& out, const NumberStyle& style = ReportStyle());
// The same as CSV: CAMBIO, EMPLEADO, APENMB, CONCEPTO, DESCRIPCION, then each amount before and
// after (FCTBSC_ANTES, FCTBSC_DESPUES, ...). False with a reason when the file cannot be written.
Status WriteDiffCsv(const RunDiff& diff, const std::string& path);

}  // namespace tavir
