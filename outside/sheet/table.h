// A table bound for a spreadsheet: a name, columns with their Spanish headers and the kind of
// figure each holds, rows of cells, and which columns are summed into a totals row. The
// spreadsheet writers (xlsx_writer.h, spanish_csv.h) take it as it is, so every export of the
// program (a run's lines, a comparison, the runs list) is one table built once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavir::sheet {

// What a column holds, and so how a spreadsheet shows it. Numbers keep their exact value; the
// kind decides only how they are shown (money to its unit, hours to hundredths).
enum class Kind {
  kText,      // a text, left-aligned; guarded against formulas (formula_guard.h)
  kNumber,    // a whole number shown without separators (a run's number)
  kCount,     // a whole number with thousands separators (novelties, lines)
  kMoney,     // an amount shown to its unit, with thousands separators
  kHours,     // hours shown to hundredths
  kFactor,    // a factor or rate shown to hundredths
  kDateTime,  // a date and time; its cell holds the text "YYYY-MM-DD HH:MM:SS" (or a day)
};

struct Column {
  std::string header;
  Kind kind = Kind::kText;
  bool total = false;  // summed into the totals row
};

// One cell: a text for kText and kDateTime columns, a number for the others. `empty` leaves the
// cell blank (an added line has no "before").
struct Cell {
  std::string text;
  double number = 0;
  bool empty = false;
  bool marked = false;  // stands out in a workbook (a figure that changed); a CSV has no marks

  static Cell Text(std::string t) { return Cell{std::move(t), 0, false}; }
  static Cell Number(double v) { return Cell{"", v, false}; }
  static Cell Blank() { return Cell{"", 0, true}; }
  static Cell Marked(double v) { return Cell{"", v, false, true}; }
};

struct Table {
  std::string name;  // the sheet's name (at most 31 characters; the writers shorten it)
  std::vector<Column> columns;
  std::vector<std::vector<Cell>> rows;  // each row has one cell per column
  // Non-empty: a totals row follows the rows, this label in the first column and the sum of
  // each column marked `total` under it (in the order of the rows, as the report adds them).
  std::string total_label;
};

// The sum of column `column` over the table's rows, added in row order; blank cells count 0.
double ColumnTotal(const Table& table, std::size_t column);

// True when the kind holds numbers (every kind but kText and kDateTime).
bool IsNumeric(Kind kind);

// A kDateTime cell's text read: "YYYY-MM-DD", optionally followed by " HH:MM" or " HH:MM:SS" (a
// "T" in place of the blank too). False when the text is not such a date (it is then written as
// a text).
struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool has_time = false;
};
bool ReadDateTime(const std::string& text, DateTime& out);

}  // namespace tavir::sheet
