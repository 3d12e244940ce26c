#include "outside/sheet/xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>

#include "outside/base/files.h"
#include "outside/sheet/formula_guard.h"
#include "outside/sheet/sheet_file.h"

namespace tavir::sheet {
namespace {

constexpr double kMaxWidth = 60;
constexpr std::size_t kMaxSheetName = 31;
// The widest sheet (in characters) printed one page wide: a landscape Letter or A4 page holds
// about 150 characters at the spreadsheet's own size, so a sheet this wide prints at about two
// thirds of it, the least that reads well; a wider one goes on across more pages.
constexpr double kFitWidth = 230;
// The longest text a cell holds, in bytes (Excel's limit is 32,767 characters).
constexpr std::size_t kMaxCellText = 32767;

// Characters of a UTF-8 text (its code points).
std::size_t Chars(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The characters a figure takes as the sheet shows it in its kind's format.
std::size_t FigureChars(Kind kind, double value) {
  if (!std::isfinite(value)) return 1;
  const int decimals = kind == Kind::kHours || kind == Kind::kFactor ? 2 : 0;
  const double shown = std::fabs(value) * std::pow(10.0, decimals);
  const double whole = std::floor(std::round(shown) / std::pow(10.0, decimals));
  std::size_t digits = whole < 1 ? 1 : static_cast<std::size_t>(std::floor(std::log10(whole))) + 1;
  std::size_t chars = digits;
  if (kind != Kind::kNumber) chars += (digits - 1) / 3;  // thousands separators
  if (decimals > 0) chars += 1 + decimals;
  if (value < 0) chars += 1;
  return chars;
}

std::size_t CellChars(const Column& column, const Cell& cell) {
  if (cell.empty) return 0;
  if (IsNumeric(column.kind)) return FigureChars(column.kind, cell.number);
  DateTime d;
  if (column.kind == Kind::kDateTime && ReadDateTime(cell.text, d)) return d.has_time ? 16 : 10;
  return Chars(GuardedText(cell.text));
}

// The longest word of a header, which wraps at its blanks.
std::size_t LongestWord(std::string_view header) {
  std::size_t longest = 0, word = 0;
  for (std::size_t i = 0; i <= header.size(); ++i) {
    if (i == header.size() || header[i] == ' ') {
      longest = std::max(longest, word);
      word = 0;
    } else if ((static_cast<unsigned char>(header[i]) & 0xC0) != 0x80) {
      ++word;
    }
  }
  return longest;
}

// A sheet name Excel accepts: at most 31 characters, none of []:*?/\, not empty.
std::string SheetName(const std::string& name, std::size_t index) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < name.size() && chars < kMaxSheetName;) {
    const unsigned char lead = static_cast<unsigned char>(name[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::string ch = name.substr(i, len);
    if (ch.size() == 1 && std::string_view("[]:*?/\\").find(ch[0]) != std::string_view::npos) {
      ch = "-";
    }
    out += ch;
    ++chars;
    i += len;
  }
  if (out.empty() || out.front() == '\'') out = "Hoja " + std::to_string(index + 1);
  return out;
}

const char* NumberFormat(Kind kind) {
  switch (kind) {
    case Kind::kNumber:
      return "0";
    case Kind::kCount:
    case Kind::kMoney:
      return "#,##0";
    case Kind::kHours:
    case Kind::kFactor:
      return "#,##0.00";
    case Kind::kDateTime:
      return "dd/mm/yyyy hh:mm";
    case Kind::kText:
      break;
  }
  return "@";
}

struct WorkbookCloser {
  void operator()(lxw_workbook* w) const {
    if (w) workbook_close(w);
  }
};

// The formats of one workbook: per kind, for a row and for the totals row.
struct Formats {
  lxw_format* header = nullptr;
  lxw_format* number_header = nullptr;  // right-aligned over its figures
  lxw_format* row[7] = {};
  lxw_format* marked[7] = {};  // a light fill and bold: a figure that changed
  lxw_format* total[7] = {};
  lxw_format* day = nullptr;
  lxw_format* total_label = nullptr;
};

Formats MakeFormats(lxw_workbook* book) {
  Formats f;
  f.header = workbook_add_format(book);
  format_set_bold(f.header);
  format_set_text_wrap(f.header);
  format_set_align(f.header, LXW_ALIGN_VERTICAL_TOP);
  format_set_bottom(f.header, LXW_BORDER_THIN);
  format_set_bg_color(f.header, 0xE8EEF4);
  // A text stands one indent from the figure that ends at its left.
  format_set_indent(f.header, 1);
  f.number_header = workbook_add_format(book);
  format_set_bold(f.number_header);
  format_set_text_wrap(f.number_header);
  format_set_align(f.number_header, LXW_ALIGN_VERTICAL_TOP);
  format_set_align(f.number_header, LXW_ALIGN_RIGHT);
  format_set_bottom(f.number_header, LXW_BORDER_THIN);
  format_set_bg_color(f.number_header, 0xE8EEF4);
  for (int k = 0; k < 7; ++k) {
    const Kind kind = static_cast<Kind>(k);
    f.row[k] = workbook_add_format(book);
    format_set_num_format(f.row[k], NumberFormat(kind));
    if (kind == Kind::kText) format_set_indent(f.row[k], 1);
    f.marked[k] = workbook_add_format(book);
    format_set_num_format(f.marked[k], NumberFormat(kind));
    format_set_bold(f.marked[k]);
    format_set_bg_color(f.marked[k], 0xFFF0B3);
    f.total[k] = workbook_add_format(book);
    format_set_num_format(f.total[k], NumberFormat(kind));
    format_set_bold(f.total[k]);
    format_set_top(f.total[k], LXW_BORDER_THIN);
    if (kind == Kind::kText) format_set_indent(f.total[k], 1);
  }
  f.day = workbook_add_format(book);
  format_set_num_format(f.day, "dd/mm/yyyy");
  f.total_label = f.total[static_cast<int>(Kind::kText)];
  return f;
}

lxw_error WriteCell(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, const Column& column,
                    const Cell& cell, const Formats& f, bool total) {
  const int k = static_cast<int>(column.kind);
  lxw_format* format = total ? f.total[k] : cell.marked ? f.marked[k] : f.row[k];
  if (cell.empty) return total ? worksheet_write_blank(ws, r, c, format) : LXW_NO_ERROR;
  if (IsNumeric(column.kind)) {
    if (!std::isfinite(cell.number)) return worksheet_write_blank(ws, r, c, format);
    return worksheet_write_number(ws, r, c, cell.number, format);
  }
  DateTime d;
  if (column.kind == Kind::kDateTime && ReadDateTime(cell.text, d)) {
    lxw_datetime when = {d.year, d.month, d.day, d.hour, d.minute, static_cast<double>(d.second)};
    return worksheet_write_datetime(ws, r, c, &when, d.has_time ? format : f.day);
  }
  std::string text = GuardedText(cell.text);
  if (text.size() > kMaxCellText) {
    text.resize(kMaxCellText);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
      text.pop_back();  // a character cut in two
    }
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  }
  return worksheet_write_string(ws, r, c, text.c_str(), total ? format : f.row[0]);
}

lxw_error WriteSheet(lxw_workbook* book, const Table& t, std::size_t index, const Formats& f) {
  lxw_worksheet* ws = workbook_add_worksheet(book, SheetName(t.name, index).c_str());
  if (!ws) return LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
  const lxw_col_t columns = static_cast<lxw_col_t>(t.columns.size());
  if (columns == 0) return LXW_NO_ERROR;
  // The header row is as tall as its most wrapped header.
  int header_lines = 1;
  double sheet_width = 0;
  for (lxw_col_t c = 0; c < columns; ++c) {
    const double width = ColumnWidth(t, c);
    sheet_width += width;
    worksheet_set_column(ws, c, c, width, nullptr);
    const double chars = static_cast<double>(Chars(t.columns[c].header)) + 1;
    header_lines = std::max(header_lines, static_cast<int>(std::ceil(chars / width)));
  }
  worksheet_set_row(ws, 0, 15.0 * header_lines, nullptr);
  // Rows already written are gone in constant memory mode, and the filter checks its range
  // against them: it is set before the first row.
  const lxw_row_t last_row = static_cast<lxw_row_t>(t.rows.size());
  if (last_row >= 1) {
    if (lxw_error e = worksheet_autofilter(ws, 0, 0, last_row, columns - 1)) return e;
  }
  for (lxw_col_t c = 0; c < columns; ++c) {
    const std::string header = GuardedText(t.columns[c].header);
    lxw_format* format = t.columns[c].kind == Kind::kText ? f.header : f.number_header;
    if (lxw_error e = worksheet_write_string(ws, 0, c, header.c_str(), format)) return e;
  }
  lxw_row_t r = 1;
  for (const std::vector<Cell>& row : t.rows) {
    for (lxw_col_t c = 0; c < columns && c < row.size(); ++c) {
      if (lxw_error e = WriteCell(ws, r, c, t.columns[c], row[c], f, false)) return e;
    }
    ++r;
  }
  if (!t.total_label.empty()) {
    for (lxw_col_t c = 0; c < columns; ++c) {
      Cell cell = Cell::Blank();
      if (c == 0) {
        cell = Cell::Text(t.total_label);
      } else if (t.columns[c].total) {
        cell = Cell::Number(ColumnTotal(t, c));
      }
      Column column = t.columns[c];
      if (c == 0) column.kind = Kind::kText;
      if (lxw_error e = WriteCell(ws, r, c, column, cell, f, true)) return e;
    }
  }
  worksheet_freeze_panes(ws, 1, 0);
  worksheet_set_landscape(ws);
  worksheet_repeat_rows(ws, 0, 0);
  // A sheet too wide to print one page wide at a legible size goes on across as many pages.
  worksheet_fit_to_pages(ws, static_cast<std::uint16_t>(std::ceil(sheet_width / kFitWidth)), 0);
  return LXW_NO_ERROR;
}

Status WriteWorkbook(const std::string& temporary, const std::string& path,
                     const std::string& title, const std::vector<Table>& tables) {
  auto failed = [&](lxw_error e) {
    return Status::Failure("No se puede escribir la planilla " + path + ": " + lxw_strerror(e));
  };
  // Rows go to the file as they are written, so a large run's lines need little memory.
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  std::unique_ptr<lxw_workbook, WorkbookCloser> book(workbook_new_opt(temporary.c_str(), &options));
  if (!book) return Status::Failure("No se puede crear la planilla " + path);
  lxw_doc_properties properties = {};
  std::string title_text = title;
  std::string application = "TAVIR";
  properties.title = title_text.data();
  properties.company = nullptr;
  properties.comments = application.data();
  workbook_set_properties(book.get(), &properties);
  const Formats formats = MakeFormats(book.get());
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (lxw_error e = WriteSheet(book.get(), tables[i], i, formats)) return failed(e);
  }
  if (tables.empty()) workbook_add_worksheet(book.get(), nullptr);
  const lxw_error closed = workbook_close(book.release());
  if (closed != LXW_NO_ERROR) return failed(closed);
  return Status::Ok();
}

}  // namespace

double ColumnWidth(const Table& table, std::size_t column) {
  const Column& col = table.columns[column];
  std::size_t figures = 0, texts = LongestWord(col.header);
  for (const std::vector<Cell>& row : table.rows) {
    if (column >= row.size()) continue;
    std::size_t& widest = col.kind == Kind::kText ? texts : figures;
    widest = std::max(widest, CellChars(col, row[column]));
  }
  if (!table.total_label.empty()) {
    if (column == 0) texts = std::max(texts, Chars(table.total_label));
    if (col.total) figures = std::max(figures, FigureChars(col.kind, ColumnTotal(table, column)));
  }
  // A width counts digits; letters of a proportional face are a tenth wider on the average
  // (capitals more), and a text stands one indent in. Then room for the filter's button beside
  // the header and a little air.
  const double widest =
      std::max(static_cast<double>(figures),
               col.kind == Kind::kText ? std::ceil(texts * 1.1) + 1 : std::ceil(texts * 1.1));
  return std::min(kMaxWidth, widest + 3);
}

Status WriteXlsx(const std::string& path, const std::string& title,
                 const std::vector<Table>& tables) {
  return ReplaceFile(path, [&](const std::string& temporary) {
    return WriteWorkbook(temporary, path, title, tables);
  });
}

}  // namespace tavir::sheet

namespace tavir::sheet {

StatusOr<std::string> XlsxBytes(const std::string& title, const std::vector<Table>& tables) {
  const std::string dir = MakePrivateTempDir("tavir-planilla");
  if (dir.empty()) {
    return Status::Failure("No se puede crear una carpeta temporal para la planilla");
  }
  const std::string path = dir + "/planilla.xlsx";
  Status written = WriteXlsx(path, title, tables);
  std::string bytes;
  if (written.ok()) {
    std::optional<std::uintmax_t> size = FileSize(path);
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!size || bytes.size() != *size) written = Status::Failure("No se pudo leer la planilla");
  }
  RemoveTree(dir);
  if (!written.ok()) return written;
  return bytes;
}

}  // namespace tavir::sheet
