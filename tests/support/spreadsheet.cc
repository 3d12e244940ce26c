/*
 * Converts spreadsheets with a headless soffice, extracts single parts of an xlsx, and parses a
 * flat ODS file into sheets, rows and cells that tests can index. ReadFods is one forward scan
 * over the tags, with the current sheet and row as its only context; it hands each cell's content
 * to CellText, and both read attributes through Attribute, which undoes entities with Unescaped.
 * The external programs run through a shell, so paths pass through Quoted first.
 */
#include "support/spreadsheet.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/pdf_text.h"
#include "support/scratch.h"

namespace tavir::testing {
namespace {

// Nothing is special to the shell inside single quotes except the quote itself, which is closed,
// escaped and reopened: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The value of attribute `name` in the tag text `tag`, entities undone; "" when absent.
std::string Attribute(const std::string& tag, const std::string& name);

std::string Unescaped(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const std::size_t semi = s.find(';', i);
    // An ampersand without a later semicolon is kept as plain text.
    if (semi == std::string::npos) {
      out += s[i];
      continue;
    }
    const std::string name = s.substr(i + 1, semi - i - 1);
    if (name == "amp") {
      out += '&';
    } else if (name == "lt") {
      out += '<';
    } else if (name == "gt") {
      out += '>';
    } else if (name == "quot") {
      out += '"';
    } else if (name == "apos") {
      out += '\'';
    } else if (!name.empty() && name[0] == '#') {
      const long code = name.size() > 1 && name[1] == 'x'
                            ? std::strtol(name.c_str() + 2, nullptr, 16)
                            : std::strtol(name.c_str() + 1, nullptr, 10);
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else if (code < 0x800) {
        // Two-byte UTF-8: &#233; is 0xE9, which gives 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        // Three-byte UTF-8: &#x20AC; gives 0xE2 0x82 0xAC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
      }
    } else {
      // An unknown entity stays as written, with its ampersand and semicolon.
      out += s.substr(i, semi - i + 1);
    }
    // Continuing after the semicolon means replaced text is not decoded again: &amp;lt; becomes
    // &lt; and not <.
    i = semi;
  }
  return out;
}

std::string Attribute(const std::string& tag, const std::string& name) {
  // The leading blank and the =" make the match exact: "office:value" does not hit
  // office:value-type.
  const std::string key = " " + name + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  const std::size_t to = tag.find('"', from);
  // The value is cut out before its entities are undone, so a &quot; inside it does not end it
  // early.
  return Unescaped(tag.substr(from, to - from));
}

// The text of a cell's content: its <text:p> paragraphs, with <text:s/> as blanks and
// <text:tab/> as tabs, tags dropped.
std::string CellText(const std::string& inner) {
  std::string out;
  int paragraphs = 0;
  bool in_paragraph = false;  // the blanks between the tags indent the file
  for (std::size_t i = 0; i < inner.size();) {
    if (inner[i] != '<') {
      const std::size_t next = inner.find('<', i);
      if (in_paragraph) out += Unescaped(inner.substr(i, next - i));
      i = next == std::string::npos ? inner.size() : next;
      continue;
    }
    const std::size_t end = inner.find('>', i);
    const std::string tag = inner.substr(i, end - i + 1);
    if (tag == "<text:p>" || tag.rfind("<text:p ", 0) == 0) {
      // The newline goes between paragraphs, so one paragraph gives none and two give "a\nb".
      if (paragraphs++ > 0) out += '\n';
      // A self-closed paragraph has no end tag to reset the flag, so it must not set it.
      in_paragraph = tag.back() == '>' && tag[tag.size() - 2] != '/';
    } else if (tag == "</text:p>") {
      in_paragraph = false;
    } else if (tag.rfind("<text:s", 0) == 0 && (tag[7] == ' ' || tag[7] == '/')) {
      // text:c is the number of blanks, so text:c="3" gives three; without it the tag stands for
      // one.
      const std::string c = Attribute(tag, "text:c");
      out += std::string(c.empty() ? 1 : std::stoul(c), ' ');
    } else if (tag.rfind("<text:tab", 0) == 0) {
      out += '\t';
    } else if (tag.rfind("<text:line-break", 0) == 0) {
      out += '\n';
    }
    i = end + 1;
  }
  return out;
}

}  // namespace

bool CalcAvailable() {
  int status = 0;
  CommandOutput("command -v soffice >/dev/null 2>&1", &status);
  return status == 0;
}

std::string CalcConvert(const std::string& file, const std::string& format,
                        const std::string& out_dir, const std::string& infilter) {
  // A profile of its own for each call keeps conversions running in parallel from sharing one
  // soffice instance or its lock.
  ScratchDir profile;
  std::string command = "HOME=" + Quoted(profile.path()) + " soffice --headless --norestore " +
                        Quoted("-env:UserInstallation=file://" + profile.path());
  if (!infilter.empty()) command += " " + Quoted("--infilter=" + infilter);
  command += " --convert-to " + Quoted(format) + " --outdir " + Quoted(out_dir) + " " +
             Quoted(file) + " >/dev/null 2>&1";
  // Calc itself sometimes aborts on a loaded machine: the test tool, not the file; a second
  // conversion answers. A file Calc cannot read fails both times.
  int status = 0;
  CommandOutput(command, &status);
  if (status != 0) CommandOutput(command, &status);
  // A format may carry a filter after a colon. Only the part before it is the extension, so
  // "csv:X" on /a/report.xlsx is looked for as report.csv in out_dir.
  const std::string extension = format.substr(0, format.find(':'));
  const std::string stem = std::filesystem::path(file).stem().string();
  const std::string out = out_dir + "/" + stem + "." + extension;
  // The exit status alone does not prove that a file was written, so its presence is checked too.
  return status == 0 && std::filesystem::exists(out) ? out : "";
}

// The paths reach Python as arguments and not as program text, so quotes in them cannot break the
// script. When the part is missing, Python fails before it writes and the result is empty.
std::string XlsxPart(const std::string& xlsx, const std::string& part) {
  return CommandOutput(
      "python3 -c 'import sys, zipfile; "
      "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())' " +
      Quoted(xlsx) + " " + Quoted(part) + " 2>/dev/null");
}

// ReadFods drops trailing empty cells and rows, so a position past the end is normal and reads as
// an empty cell.
CalcCell CalcSheet::At(std::size_t r, std::size_t c) const {
  if (r >= rows.size() || c >= rows[r].size()) return {};
  return rows[r][c];
}

CalcBook ReadFods(const std::string& path) {
  const std::string xml = ReadWholeFile(path);
  CalcBook book;
  CalcSheet* sheet = nullptr;
  std::vector<CalcCell>* row = nullptr;
  std::size_t row_repeat = 1;
  for (std::size_t i = xml.find('<'); i != std::string::npos && i < xml.size();
       i = xml.find('<', i)) {
    const std::size_t end = xml.find('>', i);
    if (end == std::string::npos) break;
    const std::string tag = xml.substr(i, end - i + 1);
    const bool closed = tag.size() >= 2 && tag[tag.size() - 2] == '/';
    i = end + 1;
    // The blank after the name keeps out <table:table-row and <table:table-column.
    if (tag.rfind("<table:table ", 0) == 0) {
      sheet = &book.sheets.emplace_back();
      sheet->name = Attribute(tag, "table:name");
    } else if (sheet && tag.rfind("<table:table-row", 0) == 0 && tag[16] != 's') {
      row = &sheet->rows.emplace_back();
      const std::string repeat = Attribute(tag, "table:number-rows-repeated");
      row_repeat = repeat.empty() ? 1 : std::stoul(repeat);
      if (closed) row = nullptr;
    } else if (tag == "</table:table-row>" && sheet && row) {
      // Only trailing cells without type and text go; blanks further left stay, so that column
      // indexes hold.
      while (!row->empty() && row->back().type.empty() && row->back().text.empty()) {
        row->pop_back();
      }
      // Repeated rows with content are copied; repeated empty rows (the sheet's tail) are not.
      if (!row->empty()) {
        // Copied by value because push_back may reallocate the rows and leave `row` dangling. The
        // original counts as the first, so a repeat of 3 adds two copies.
        const std::vector<CalcCell> copy = *row;
        for (std::size_t k = 1; k < row_repeat && k < 10000; ++k) sheet->rows.push_back(copy);
      }
      row = nullptr;
    } else if (row && (tag.rfind("<table:table-cell", 0) == 0 ||
                       tag.rfind("<table:covered-table-cell", 0) == 0)) {
      CalcCell cell;
      cell.type = Attribute(tag, "office:value-type");
      cell.value = Attribute(tag, "office:value");
      // Date cells carry their value in office:date-value instead.
      if (cell.value.empty()) cell.value = Attribute(tag, "office:date-value");
      cell.formula = Attribute(tag, "table:formula");
      // Counted once per cell tag, however often the cell or its row is repeated.
      if (!cell.formula.empty()) ++book.formulas;
      if (!closed) {
        const std::string close_tag = tag.rfind("<table:table-cell", 0) == 0
                                          ? "</table:table-cell>"
                                          : "</table:covered-table-cell>";
        // The scan jumps past the end tag, so the tags inside the cell are seen by CellText alone.
        const std::size_t close = xml.find(close_tag, i);
        cell.text = CellText(xml.substr(i, close - i));
        i = close + close_tag.size();
      }
      const std::string repeat = Attribute(tag, "table:number-columns-repeated");
      const std::size_t n = repeat.empty() ? 1 : std::stoul(repeat);
      // The bound keeps filler cells that reach to the sheet's edge from growing each row to its
      // full width.
      for (std::size_t k = 0; k < n && k < 1024; ++k) row->push_back(cell);
    } else if (tag == "</table:table>") {
      if (sheet) {
        while (!sheet->rows.empty() && sheet->rows.back().empty()) sheet->rows.pop_back();
      }
      sheet = nullptr;
    }
  }
  return book;
}

}  // namespace tavir::testing
