// The detail-line export: every printed detail line of the report as one CSV row (UTF-8, RFC
// 4180, one header row), so the figures can be checked without reading the PDF.
#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "outside/base/status.h"
#include "state/run_state.h"

namespace tavir {

// One printed detail line: the employee's code and name and the RTR fields the report shows.
struct PrintedLine {
  std::string EMPLEADO, APENMB, CONCEPTO, DESCRIPCION;
  double FCTBSC = 0, SLRANT = 0, SLRACT = 0, HORANTCPT = 0, HORACTCPT = 0, HORPGDCPT = 0,
         VLRPGDCPT = 0, VLRTTLCPT = 0, VLRRETCPT = 0;
};

// Appends a field of a CSV bound for a spreadsheet: right-trimmed, guarded against formulas
// (outside/sheet/formula_guard.h), quoted as RFC 4180 does when it holds a comma, a quote or a
// line end.
void AppendCsvField(std::string& out, std::string_view text);
// The header row, ending in CRLF.
extern const char kLinesCsvHeader[];
// Appends the export's row (ending in CRLF) of the line the report prints for the RTR buffer now.
void AppendLinesCsvRow(std::string& out, std::string_view empleado, const RunState& rs);
// A block of lines as the run journal keeps them, cheap to write and read: the export's rows
// with numbers in the compact exact form ("#" and the real's 64 bits in hex, trailing zero digits
// dropped), and a field left empty when it repeats its reference: for a concept's description and
// basic factor the block's last line of that concept, for every other field the line above. An
// empty text is written as "".
class CompactLinesBlock {
 public:
  // Appends the line the report prints for the RTR buffer now.
  void Append(std::string_view empleado, const RunState& rs);
  std::string& text() { return text_; }
  std::size_t lines() const { return lines_; }
  // Empties the block; the next line is written in full.
  void Clear();

 private:
  std::string text_;
  PrintedLine above_;
  std::vector<PrintedLine> concepts_;  // each concept's last description and factor in the block
  std::size_t lines_ = 0;
};
// Reads a block written by CompactLinesBlock back, appending to `lines`; numbers exactly. False
// when a row does not have 13 fields or repeats a field it has no reference for.
bool ParseCompactLines(std::string_view block, std::vector<PrintedLine>& lines);
// The export's row of a line read back.
void AppendPrintedLineRow(std::string& out, const PrintedLine& line);
// The export's header and rows of `lines` as a spreadsheet may open them: every text that starts
// like a formula guarded (outside/sheet/formula_guard.h), numbers as the export writes them. For
// lines without such texts it is the export byte for byte. The page's download is this one; the
// run's own file (--lines-csv) keeps the texts as they are.
std::string GuardedLinesCsv(const std::vector<PrintedLine>& lines);
// Reads rows of the export (no header), in either number form, back; numbers read back exactly.
// False when a row does not have the export's 13 fields.
bool ParseLinesCsvRows(std::string_view csv, std::vector<PrintedLine>& lines);

class LinesCsv {
 public:
  // Creates (or replaces) the file and writes the header row; a failure with the reason.
  Status Open(const std::string& path);
  // Writes the line the report prints for the RTR buffer now.
  void Write(const std::string& empleado, const RunState& rs);
  // Writes a row AppendLinesCsvRow made (on another thread).
  void WriteRow(std::string_view row);
  // Flushes and closes; a failure when a write failed (the file is not whole).
  Status Close();

 private:
  std::ofstream out_;
  std::string path_;
  std::string line_;
};

}  // namespace tavir
