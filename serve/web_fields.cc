/*
 * Reads and checks form fields, and writes the JSON answers of the page's handlers. ReadOutput
 * turns the output fields into run options, built on WholeNumber and IsOneOf, and reports the
 * first bad field as a Status whose text the caller can show. Refuse goes through Answer, so
 * errors and results have the same form.
 */
#include "serve/web_fields.h"

#include <algorithm>
#include <charconv>

#include "outside/report/paper.h"

namespace tavir {
namespace {

// The faces the page offers; empty is the report's own font.
const std::vector<std::string> kFaces = {"", "DejaVu Sans Mono", "DejaVu Sans", "DejaVu Serif"};

}  // namespace

const std::vector<std::string> kOutputFields = {"destino", "impresora", "copias", "horizontal",
                                                "letra",   "tamano",    "papel"};

void Answer(web::HttpResponse& res, const web::Json& body, int status) {
  res.status = status;
  res.content_type = "application/json; charset=utf-8";
  res.body = body.Dump();
}

void Refuse(web::HttpResponse& res, int status, const std::string& text) {
  Answer(res, web::Json::Object().Set("error", text), status);
}

// Digits only: "", "+5", " 5" and ten digits all give -1, while "007" gives 7. Nine digits always
// fit an int, so the conversion cannot overflow.
int WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  int n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

bool IsOneOf(const std::string& value, const std::vector<std::string>& list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Looks only at the fields that were sent; a missing one passes and is left to the code that reads
// it.
bool OnlyFields(const web::HttpRequest& req, const std::vector<std::string>& allowed) {
  return std::all_of(req.params.begin(), req.params.end(), [&](const auto& p) {
    return IsOneOf(p.first, allowed) && req.ParamCount(p.first) == 1;
  });
}

const std::vector<std::string>& PageFaces() { return kFaces; }

// Writes into `options` and `choice` as it goes, so after a failure they are partly filled and
// must be dropped.
Status ReadOutput(const web::HttpRequest& req, const std::vector<std::string>& devices,
                  const std::vector<std::string>& printers, RunOptions& options,
                  OutputChoice& choice) {
  choice.device = req.HasParam("destino") ? req.Param("destino") : "pantalla";
  if (!IsOneOf(choice.device, devices)) return Status::Failure("Destino no válido");
  choice.printer = req.Param("impresora");
  // A blank printer is accepted, and stays blank in `choice`.
  if (choice.device == "impresora" && !choice.printer.empty() &&
      !IsOneOf(choice.printer, printers)) {
    return Status::Failure("Impresora no válida");
  }
  // For other devices a printer's name is dropped unchecked.
  if (choice.device != "impresora") choice.printer.clear();
  const std::string copies = req.HasParam("copias") ? req.Param("copias") : "1";
  options.device.copies = WholeNumber(copies);
  if (options.device.copies < 1 || options.device.copies > 999) {
    return Status::Failure("Número de copias no válido");
  }
  const std::string landscape = req.Param("horizontal");
  if (!IsOneOf(landscape, {"", "si"})) return Status::Failure("Opción no válida");
  options.device.landscape = landscape == "si";
  if (req.HasParam("papel")) {
    const report::Paper* paper = report::FindPaper(req.Param("papel"));
    if (paper == nullptr) return Status::Failure("Papel no válido");
    options.device.paper = paper->name;
  }
  const std::string face = req.Param("letra");
  if (!IsOneOf(face, kFaces)) return Status::Failure("Letra no válida");
  if (!face.empty()) {
    // "DejaVu Sans" without a size gives "DejaVu Sans:8"; an unreadable size is -1 and fails the
    // range.
    const int size = req.HasParam("tamano") ? WholeNumber(req.Param("tamano")) : 8;
    if (size < 5 || size > 14) return Status::Failure("Tamaño de letra no válido");
    options.device.font = face + ":" + std::to_string(size);
  } else if (!req.Param("tamano").empty() && WholeNumber(req.Param("tamano")) < 0) {
    return Status::Failure("Tamaño de letra no válido");
  }
  return Status::Ok();
}

}  // namespace tavir
