#include "output/lines_csv.h"

#include "outside/base/decimal.h"
#include "outside/base/text.h"

namespace tavir {
namespace {

// A field as RFC 4180 writes it: right-trimmed, quoted when it holds a comma, quote or line end.
void AppendQuoted(std::string& out, std::string_view text) {
  text = RTrimmed(text);
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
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

}  // namespace

Status LinesCsv::Open(const std::string& path) {
  path_ = path;
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) return Status::Failure("No se puede crear el archivo de líneas " + path);
  out_ << "EMPLEADO,APENMB,CONCEPTO,DESCRIPCION,FCTBSC,SLRANT,SLRACT,HORANTCPT,HORACTCPT,"
          "HORPGDCPT,VLRPGDCPT,VLRTTLCPT,VLRRETCPT\r\n";
  return Status::Ok();
}

void LinesCsv::Write(const std::string& empleado, const RunState& rs) {
  const RtrRecord& r = rs.RTR;
  // The row is built in a buffer kept between lines and written in one piece.
  std::string& line = line_;
  line.clear();
  AppendQuoted(line, empleado);
  line += ',';
  AppendQuoted(line, rs.LOC.APENMB);
  line += ',';
  AppendQuoted(line, r.CONCEPTO);
  line += ',';
  AppendQuoted(line, r.DESCRIPCION);
  for (double v : {r.FCTBSC, r.SLRANT, r.SLRACT, r.HORANTCPT, r.HORACTCPT, r.HORPGDCPT, r.VLRPGDCPT,
                   r.VLRTTLCPT, r.VLRRETCPT}) {
    line += ',';
    AppendNumber(line, v);
  }
  line += "\r\n";
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
}

Status LinesCsv::Close() {
  if (!out_.is_open()) return Status::Ok();
  out_.flush();
  out_.close();
  if (!out_) return Status::Failure("No se pudo escribir el archivo de líneas " + path_);
  return Status::Ok();
}

}  // namespace tavir
