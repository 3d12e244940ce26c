// Internal to serve/: what the page's routes share to read the values a request sends and to
// answer. Every value is checked against a fixed list or read as a whole number, so none becomes
// a path or SQL text.
#pragma once

#include <string>
#include <vector>

#include "outside/base/status.h"
#include "outside/web/http_server.h"
#include "outside/web/json.h"
#include "state/context.h"

namespace tavir {

// A JSON answer.
void Answer(web::HttpResponse& res, const web::Json& body, int status = 200);
// A refusal: {"error": text}.
void Refuse(web::HttpResponse& res, int status, const std::string& text);
// A whole number of at most 9 digits and nothing else; -1 otherwise.
int WholeNumber(const std::string& text);
bool IsOneOf(const std::string& value, const std::vector<std::string>& list);
// True when every field of the request is one of `allowed` and none is given twice.
bool OnlyFields(const web::HttpRequest& req, const std::vector<std::string>& allowed);

// The output the page chose: the device kind ("pantalla", "impresora", "disco", "metafile") and
// the printer, copies, landscape, font and paper into `options`. The fields: destino, impresora,
// copias, horizontal, letra, tamano, papel (a paper of outside/report/paper.h).
struct OutputChoice {
  std::string device = "pantalla";
  std::string printer;  // a printer of the print server's list, or empty: the default
};
// `printers`: the print server's printers, one of which a printer named must be.
Status ReadOutput(const web::HttpRequest& req, const std::vector<std::string>& devices,
                  const std::vector<std::string>& printers, RunOptions& options,
                  OutputChoice& choice);
// The output fields ReadOutput reads.
extern const std::vector<std::string> kOutputFields;
// The faces the page offers for the report; empty is the report's own font.
const std::vector<std::string>& PageFaces();

}  // namespace tavir
