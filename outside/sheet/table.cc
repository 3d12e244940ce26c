/*
 * Sums a column, tells numeric kinds from the others, and reads date texts whose parts stand at
 * fixed positions. ReadDateTime takes each part through Digits into a local DateTime and copies it
 * out only at the end, so a failed read leaves the caller's value untouched.
 */
#include "outside/sheet/table.h"

namespace tavir::sheet {

double ColumnTotal(const Table& table, std::size_t column) {
  double sum = 0;
  for (const std::vector<Cell>& row : table.rows) {
    // A row may end before this column; it then adds nothing, like a blank cell.
    if (column < row.size() && !row[column].empty) sum += row[column].number;
  }
  return sum;
}

bool IsNumeric(Kind kind) { return kind != Kind::kText && kind != Kind::kDateTime; }

namespace {

// The `n` digits at `at` as a number; false when one is not a digit.
bool Digits(const std::string& text, std::size_t at, std::size_t n, int& out) {
  if (at + n > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool ReadDateTime(const std::string& text, DateTime& out) {
  DateTime d;
  // The length test must come before positions 4 and 7 are indexed; Digits checks its own bounds,
  // so it can run first.
  if (!Digits(text, 0, 4, d.year) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
      !Digits(text, 5, 2, d.month) || !Digits(text, 8, 2, d.day)) {
    return false;
  }
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return false;
  if (text.size() > 10) {
    if ((text[10] != ' ' && text[10] != 'T') || text.size() < 16 || text[13] != ':' ||
        !Digits(text, 11, 2, d.hour) || !Digits(text, 14, 2, d.minute)) {
      return false;
    }
    if (text.size() >= 19 && text[16] == ':' && !Digits(text, 17, 2, d.second)) return false;
    if (d.hour > 23 || d.minute > 59 || d.second > 59) return false;
    d.has_time = true;
  }
  out = d;
  return true;
}

}  // namespace tavir::sheet
