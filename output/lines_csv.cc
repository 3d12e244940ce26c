#include "output/lines_csv.h"

#include "outside/decimal.h"
#include "outside/text.h"

namespace tavir {
namespace {

std::string Quoted(const std::string& text) {
  std::string t = RTrim(text);
  if (t.find_first_of(",\"\r\n") == std::string::npos) return t;
  std::string out = "\"";
  for (char c : t) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool LinesCsv::Open(const std::string& path, std::string& error) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    error = "No se puede crear el archivo de lineas " + path;
    return false;
  }
  out_ << "EMPLEADO,APENMB,CONCEPTO,DESCRIPCION,FCTBSC,SLRANT,SLRACT,HORANTCPT,HORACTCPT,"
          "HORPGDCPT,VLRPGDCPT,VLRTTLCPT,VLRRETCPT\r\n";
  return true;
}

void LinesCsv::Write(const std::string& empleado, const RunState& rs) {
  const RtrRecord& r = rs.RTR;
  out_ << Quoted(empleado) << ',' << Quoted(rs.LOC.APENMB) << ',' << Quoted(r.CONCEPTO) << ','
       << Quoted(r.DESCRIPCION);
  for (double v : {r.FCTBSC, r.SLRANT, r.SLRACT, r.HORANTCPT, r.HORACTCPT, r.HORPGDCPT, r.VLRPGDCPT,
                   r.VLRTTLCPT, r.VLRRETCPT}) {
    out_ << ',' << FormatNumber(v);
  }
  out_ << "\r\n";
}

bool LinesCsv::Close() {
  if (!out_.is_open()) return true;
  out_.flush();
  bool ok = static_cast<bool>(out_);
  out_.close();
  return ok;
}

}  // namespace tavir
