// Tables as an Excel workbook (.xlsx, written with libxlsxwriter), one sheet per table, laid out
// for a clerk: the Spanish headers in bold on a frozen first row with a filter, numbers as
// numbers shown by their kind (money to its unit, hours to hundredths), dates as dates, a totals
// row in bold under the rows, and every column as wide as its widest value. Texts are written as
// texts (never as formulas), in the text format, and guarded against formulas (formula_guard.h);
// the totals are figures, not formulas; a marked figure stands out in bold on a light fill.
// Printed, a sheet is landscape with the header row on every page, one page wide unless it is
// too wide to print so legibly (then as many pages across as it needs).
#pragma once

#include <string>
#include <vector>

#include "outside/base/status.h"
#include "outside/base/status_or.h"
#include "outside/sheet/table.h"

namespace tavir::sheet {

// Writes the workbook to `path`, replacing it whole (sheet_file.h), readable by its owner only;
// `title` is the workbook's title property. A failure names the file and why; an existing file
// is then left as it was.
Status WriteXlsx(const std::string& path, const std::string& title,
                 const std::vector<Table>& tables);

// The same workbook's bytes, for a download: written in a private temporary folder and read
// back. A failure says why.
StatusOr<std::string> XlsxBytes(const std::string& title, const std::vector<Table>& tables);

// The width (in characters, as a spreadsheet counts them) that column `column` of `table` is
// given: its widest value as shown (a text's letters counted a tenth wider than digits) or its
// header's longest word, with 3 characters of air, at most 60.
double ColumnWidth(const Table& table, std::size_t column);

}  // namespace tavir::sheet
