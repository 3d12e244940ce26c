// A table as a CSV file for a spreadsheet set up for Spanish: a byte-order mark (so the
// spreadsheet reads UTF-8), ";" between fields, a decimal comma, CRLF line ends, the headers on
// the first row and one row per table row. Numbers are written in full (the shortest decimal that
// reads back as the same figure, no thousands separator) so a spreadsheet reads them as numbers;
// dates as day/month/year; texts right as they are but guarded against formulas
// (formula_guard.h), quoted where they hold ";", a quote or a line end. The totals row of the
// table is left out: the file holds the rows alone, so that a column can be summed or read back.
#pragma once

#include <string>

#include "outside/base/status.h"
#include "outside/sheet/table.h"

namespace tavir::sheet {

// The whole file's bytes.
std::string SpanishCsv(const Table& table);

// Writes SpanishCsv(table) to `path`, replacing it, readable by its owner only. A failure names
// the file and why.
Status WriteSpanishCsv(const std::string& path, const Table& table);

}  // namespace tavir::sheet
