/*
 * Writes detail lines as CSV rows and reads them back, in two forms: the export with ordinary
 * numbers, and a compact block where numbers are hex bits and repeated fields are left empty. Both
 * share the quoting in AppendQuoted, the reader NextRecord and the order of four texts and nine
 * numbers. CompactLinesBlock::Append and ParseCompactLines must choose the same reference for each
 * field, or a block reads back with wrong values. LinesCsv streams export rows to a file, and its
 * write errors come out in Close.
 */
#include "output/lines_csv.h"

#include <array>
#include <bit>
#include <cstdint>

#include "outside/base/decimal.h"
#include "outside/base/text.h"
#include "outside/sheet/formula_guard.h"

namespace tavir {
namespace {

// A field as RFC 4180 writes it: right-trimmed, quoted when it holds a comma, quote or line end.
void AppendQuoted(std::string& out, std::string_view text) {
  text = RTrimmed(text);
  bool plain = true;
  for (char c : text) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') {
      plain = false;
      break;
    }
  }
  if (plain) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The fields of one RFC 4180 record starting at `at`; `at` moves past its line end. With
// `was_quoted`, whether each field was quoted.
bool NextRecord(std::string_view csv, std::size_t& at, std::vector<std::string>& fields,
                std::vector<bool>* was_quoted = nullptr) {
  fields.clear();
  if (was_quoted) was_quoted->clear();
  std::string field;
  // any_quote outlives the closing quote, so the caller can tell a field written as "" from one
  // with nothing between its commas.
  bool quoted = false, any_quote = false;
  while (at < csv.size()) {
    const char c = csv[at++];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (at < csv.size() && csv[at] == '"') {
        field += '"';
        ++at;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = any_quote = true;
    } else if (c == ',') {
      fields.push_back(std::move(field));
      field.clear();
      if (was_quoted) was_quoted->push_back(any_quote);
      any_quote = false;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && at < csv.size() && csv[at] == '\n') ++at;
      break;
    } else {
      field += c;
    }
  }
  // The last field has no comma after it, so it is added here; a blank line therefore yields one
  // empty field, which the callers' check for 13 rejects.
  fields.push_back(std::move(field));
  if (was_quoted) was_quoted->push_back(any_quote);
  return !quoted;
}

// "#" and the bits of `v` in hex, without the trailing zero digits (600 is "#4082c").
void AppendCompactNumber(std::string& out, double v) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  char text[18];
  std::size_t n = 0;
  text[n++] = '#';
  // Digits leave from the top until the rest is zero; the loop runs at least once, so 0 becomes
  // "#0". Sixteen digits and the "#" fit the 18 characters.
  do {
    text[n++] = kHex[bits >> 60];
    bits <<= 4;
  } while (bits != 0);
  out.append(text, n);
}

double ReadNumber(const std::string& field) {
  if (field.empty() || field[0] != '#') return ParseReal(field);
  std::uint64_t bits = 0;
  int digits = 0;
  for (std::size_t i = 1; i < field.size() && digits < 16; ++i, ++digits) {
    const char c = field[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0;
    bits = bits << 4 | static_cast<std::uint64_t>(d);
  }
  // Puts back the dropped zeros: "#4082c" has 5 digits, so the bits move up 44 places to give 600.
  // A bare "#" skips this, as a shift by 64 is undefined.
  if (digits > 0) bits <<= 4 * (16 - digits);
  return std::bit_cast<double>(bits);
}

// A field guarded against formulas, then quoted as the export quotes.
void AppendGuarded(std::string& out, std::string_view text) {
  AppendQuoted(out, sheet::GuardedText(RTrimmed(text)));
}

void AppendTexts(std::string& line, std::string_view empleado, std::string_view apenmb,
                 std::string_view concepto, std::string_view descripcion, bool guarded = false) {
  void (*append)(std::string&, std::string_view) = guarded ? AppendGuarded : AppendQuoted;
  append(line, empleado);
  line += ',';
  append(line, apenmb);
  line += ',';
  append(line, concepto);
  line += ',';
  append(line, descripcion);
}

// A line's numbers in the export's order.
std::array<double, 9> Numbers(const PrintedLine& l) {
  return {l.FCTBSC,    l.SLRANT,    l.SLRACT,    l.HORANTCPT, l.HORACTCPT,
          l.HORPGDCPT, l.VLRPGDCPT, l.VLRTTLCPT, l.VLRRETCPT};
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view text) { AppendGuarded(out, text); }

const char kLinesCsvHeader[] =
    "EMPLEADO,APENMB,CONCEPTO,DESCRIPCION,FCTBSC,SLRANT,SLRACT,HORANTCPT,HORACTCPT,"
    "HORPGDCPT,VLRPGDCPT,VLRTTLCPT,VLRRETCPT\r\n";

void AppendLinesCsvRow(std::string& line, std::string_view empleado, const RunState& rs) {
  const RtrRecord& r = rs.RTR;
  AppendTexts(line, empleado, rs.LOC.APENMB, r.CONCEPTO, r.DESCRIPCION);
  for (double v : {r.FCTBSC, r.SLRANT, r.SLRACT, r.HORANTCPT, r.HORACTCPT, r.HORPGDCPT, r.VLRPGDCPT,
                   r.VLRTTLCPT, r.VLRRETCPT}) {
    line += ',';
    AppendNumber(line, v);
  }
  line += "\r\n";
}

void CompactLinesBlock::Append(std::string_view empleado, const RunState& rs) {
  const RtrRecord& r = rs.RTR;
  const std::array<std::string_view, 4> texts = {RTrimmed(empleado), RTrimmed(rs.LOC.APENMB),
                                                 RTrimmed(r.CONCEPTO), RTrimmed(r.DESCRIPCION)};
  const std::array<double, 9> numbers = {r.FCTBSC,    r.SLRANT,    r.SLRACT,
                                         r.HORANTCPT, r.HORACTCPT, r.HORPGDCPT,
                                         r.VLRPGDCPT, r.VLRTTLCPT, r.VLRRETCPT};
  // With lines of concepts A, B, A, the third takes its description and factor from the first,
  // while its other fields are compared with the second.
  PrintedLine* same_concept = nullptr;
  for (PrintedLine& c : concepts_) {
    if (c.CONCEPTO == texts[2]) same_concept = &c;
  }
  std::array<std::string*, 4> above = {&above_.EMPLEADO, &above_.APENMB, &above_.CONCEPTO,
                                       &above_.DESCRIPCION};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text_ += ',';
    const bool known = i == 3 ? same_concept != nullptr : lines_ > 0;
    if (known && (i == 3 ? same_concept->DESCRIPCION : *above[i]) == texts[i]) continue;
    // A bare empty field means a repeat, so a text that is really empty needs the quotes.
    if (texts[i].empty()) {
      text_ += "\"\"";
    } else {
      AppendQuoted(text_, texts[i]);
    }
  }
  const std::array<double, 9> previous = Numbers(above_);
  for (int i = 0; i < 9; ++i) {
    text_ += ',';
    const bool known = i == 0 ? same_concept != nullptr : lines_ > 0;
    const double reference = i == 0 ? (same_concept ? same_concept->FCTBSC : 0) : previous[i];
    // Comparing bits instead of values keeps 0 and -0 apart, which == would merge, and lets an
    // identical NaN count as a repeat.
    if (known &&
        std::bit_cast<std::uint64_t>(numbers[i]) == std::bit_cast<std::uint64_t>(reference)) {
      continue;
    }
    AppendCompactNumber(text_, numbers[i]);
  }
  text_ += "\r\n";
  // The references change only after the whole row is written, because the comparisons above need
  // the earlier values. emplace_back may move the entries, so the pointer is taken from its
  // result.
  if (!same_concept) {
    same_concept = &concepts_.emplace_back();
    same_concept->CONCEPTO.assign(texts[2]);
  }
  same_concept->DESCRIPCION.assign(texts[3]);
  same_concept->FCTBSC = numbers[0];
  // Assigned in place: the strings keep their room from line to line.
  for (int i = 0; i < 4; ++i) above[i]->assign(texts[i]);
  above_.FCTBSC = numbers[0];
  above_.SLRANT = numbers[1];
  above_.SLRACT = numbers[2];
  above_.HORANTCPT = numbers[3];
  above_.HORACTCPT = numbers[4];
  above_.HORPGDCPT = numbers[5];
  above_.VLRPGDCPT = numbers[6];
  above_.VLRTTLCPT = numbers[7];
  above_.VLRRETCPT = numbers[8];
  ++lines_;
}

void CompactLinesBlock::Clear() {
  text_.clear();
  concepts_.clear();
  // above_ keeps its old values; with lines_ at 0 Append does not rely on them.
  lines_ = 0;
}

bool ParseCompactLines(std::string_view block, std::vector<PrintedLine>& lines) {
  std::size_t at = 0;
  std::vector<std::string> f;
  std::vector<bool> quoted;
  std::vector<PrintedLine> concepts;
  // Starts null even when `lines` already holds rows, since a block's first row may refer to
  // nothing outside the block.
  const PrintedLine* above = nullptr;
  while (at < block.size()) {
    // On false, the rows read before the bad one stay in `lines`.
    if (!NextRecord(block, at, f, &quoted) || f.size() != 13) return false;
    auto ditto = [&](int i) { return f[i].empty() && !quoted[i]; };
    PrintedLine l;
    if (ditto(0) || ditto(1)) {
      if (!above) return false;
    }
    // Each ditto test must run before its field is moved from, because a moved-out string may look
    // empty.
    l.EMPLEADO = ditto(0) ? above->EMPLEADO : std::move(f[0]);
    l.APENMB = ditto(1) ? above->APENMB : std::move(f[1]);
    if (ditto(2) && !above) return false;
    l.CONCEPTO = ditto(2) ? above->CONCEPTO : std::move(f[2]);
    PrintedLine* same_concept = nullptr;
    for (PrintedLine& c : concepts) {
      if (c.CONCEPTO == l.CONCEPTO) same_concept = &c;
    }
    if ((ditto(3) || ditto(4)) && !same_concept) return false;
    l.DESCRIPCION = ditto(3) ? same_concept->DESCRIPCION : std::move(f[3]);
    l.FCTBSC = ditto(4) ? same_concept->FCTBSC : ReadNumber(f[4]);
    std::array<double*, 8> rest = {&l.SLRANT,    &l.SLRACT,    &l.HORANTCPT, &l.HORACTCPT,
                                   &l.HORPGDCPT, &l.VLRPGDCPT, &l.VLRTTLCPT, &l.VLRRETCPT};
    for (int i = 0; i < 8; ++i) {
      // rest starts at SLRANT, which is field 5 of the row but index 1 in Numbers, where 0 is the
      // factor; hence the two offsets.
      if (ditto(5 + i) && !above) return false;
      *rest[i] = ditto(5 + i) ? Numbers(*above)[i + 1] : ReadNumber(f[5 + i]);
    }
    // Each row replaces its concept's entry, as in Append, so a later repeat takes the latest
    // description and factor.
    if (same_concept) {
      *same_concept = l;
    } else {
      concepts.push_back(l);
    }
    lines.push_back(std::move(l));
    // push_back may move the earlier lines, so the pointer is taken anew after each one.
    above = &lines.back();
  }
  return true;
}

void AppendPrintedLineRow(std::string& line, const PrintedLine& l) {
  AppendTexts(line, l.EMPLEADO, l.APENMB, l.CONCEPTO, l.DESCRIPCION);
  for (double v : {l.FCTBSC, l.SLRANT, l.SLRACT, l.HORANTCPT, l.HORACTCPT, l.HORPGDCPT, l.VLRPGDCPT,
                   l.VLRTTLCPT, l.VLRRETCPT}) {
    line += ',';
    AppendNumber(line, v);
  }
  line += "\r\n";
}

std::string GuardedLinesCsv(const std::vector<PrintedLine>& lines) {
  std::string csv = kLinesCsvHeader;
  for (const PrintedLine& l : lines) {
    // Differs from AppendPrintedLineRow only in the guarded flag, so a change to the row's layout
    // has to be made in both.
    AppendTexts(csv, l.EMPLEADO, l.APENMB, l.CONCEPTO, l.DESCRIPCION, true);
    for (double v : {l.FCTBSC, l.SLRANT, l.SLRACT, l.HORANTCPT, l.HORACTCPT, l.HORPGDCPT,
                     l.VLRPGDCPT, l.VLRTTLCPT, l.VLRRETCPT}) {
      csv += ',';
      AppendNumber(csv, v);
    }
    csv += "\r\n";
  }
  return csv;
}

bool ParseLinesCsvRows(std::string_view csv, std::vector<PrintedLine>& lines) {
  std::size_t at = 0;
  std::vector<std::string> f;
  while (at < csv.size()) {
    // Repeats are not resolved here: an empty field is read as it stands, so compact blocks go
    // through ParseCompactLines.
    if (!NextRecord(csv, at, f) || f.size() != 13) return false;
    PrintedLine l;
    l.EMPLEADO = std::move(f[0]);
    l.APENMB = std::move(f[1]);
    l.CONCEPTO = std::move(f[2]);
    l.DESCRIPCION = std::move(f[3]);
    double* numbers[] = {&l.FCTBSC,    &l.SLRANT,    &l.SLRACT,    &l.HORANTCPT, &l.HORACTCPT,
                         &l.HORPGDCPT, &l.VLRPGDCPT, &l.VLRTTLCPT, &l.VLRRETCPT};
    for (int i = 0; i < 9; ++i) *numbers[i] = ReadNumber(f[4 + i]);
    lines.push_back(std::move(l));
  }
  return true;
}

Status LinesCsv::Open(const std::string& path) {
  path_ = path;
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) return Status::Failure("No se puede crear el archivo de líneas " + path);
  out_ << kLinesCsvHeader;
  return Status::Ok();
}

void LinesCsv::Write(const std::string& empleado, const RunState& rs) {
  // The row is built in a buffer kept between lines and written in one piece.
  std::string& line = line_;
  line.clear();
  AppendLinesCsvRow(line, empleado, rs);
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void LinesCsv::WriteRow(std::string_view row) {
  out_.write(row.data(), static_cast<std::streamsize>(row.size()));
}

Status LinesCsv::Close() {
  // A file that was never opened, or failed to open, closes with Ok.
  if (!out_.is_open()) return Status::Ok();
  out_.flush();
  out_.close();
  // A stream stays failed after a write error, so this one test also covers the rows written
  // earlier, and flush and close bring out what was still buffered.
  if (!out_) return Status::Failure("No se pudo escribir el archivo de líneas " + path_);
  return Status::Ok();
}

}  // namespace tavir
