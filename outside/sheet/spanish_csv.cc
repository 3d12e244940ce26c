/*
 * Builds the whole CSV in one string, header row first, then has ReplaceFile put it in place.
 * AppendCell picks a cell's form from its column's kind; a cell that is neither blank, a number
 * nor a readable date goes through AppendField, as the headers do.
 */
#include "outside/sheet/spanish_csv.h"

#include <fmt/format.h>

#include "outside/base/decimal.h"
#include "outside/base/files.h"
#include "outside/sheet/formula_guard.h"
#include "outside/sheet/sheet_file.h"

namespace tavir::sheet {
namespace {

void AppendField(std::string& out, std::string_view text) {
  const std::string guarded = GuardedText(text);
  if (guarded.find_first_of(";\"\r\n") == std::string::npos) {
    out += guarded;
    return;
  }
  out += '"';
  for (char c : guarded) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendCell(std::string& out, const Column& column, const Cell& cell) {
  if (cell.empty) return;
  if (IsNumeric(column.kind)) {
    // Only the figure just appended is searched, so points in earlier fields stay as they are:
    // 1234.5 becomes 1234,5.
    const std::size_t from = out.size();
    AppendNumber(out, cell.number);
    for (std::size_t i = from; i < out.size(); ++i) {
      if (out[i] == '.') out[i] = ',';
    }
    return;
  }
  DateTime d;
  if (column.kind == Kind::kDateTime && ReadDateTime(cell.text, d)) {
    out += fmt::format("{:02}/{:02}/{:04}", d.day, d.month, d.year);
    if (d.has_time) out += fmt::format(" {:02}:{:02}:{:02}", d.hour, d.minute, d.second);
    return;
  }
  AppendField(out, cell.text);
}

}  // namespace

std::string SpanishCsv(const Table& table) {
  std::string out = "\xEF\xBB\xBF";
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    if (c > 0) out += ';';
    AppendField(out, table.columns[c].header);
  }
  out += "\r\n";
  for (const std::vector<Cell>& row : table.rows) {
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      if (c > 0) out += ';';
      // A row shorter than the columns still gets its separators, so each line keeps the same
      // number of fields.
      if (c < row.size()) AppendCell(out, table.columns[c], row[c]);
    }
    out += "\r\n";
  }
  return out;
}

Status WriteSpanishCsv(const std::string& path, const Table& table) {
  const std::string bytes = SpanishCsv(table);
  return ReplaceFile(path, [&](const std::string& temporary) {
    if (WriteWholeFile(temporary, bytes)) return Status::Ok();
    return Status::Failure("No se puede escribir el archivo " + path);
  });
}

}  // namespace tavir::sheet
