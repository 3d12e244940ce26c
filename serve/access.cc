#include "serve/access.h"

#include <algorithm>

#include "outside/web/json.h"
#include "serve/web_fields.h"

namespace tavir {
namespace {

// The page's own files: the same for everyone, with no payroll data in them.
const std::vector<std::string> kPublicPaths = {"/", "/app.js", "/app.css", "/diario.js",
                                               "/favicon.ico"};
constexpr const char* kSignIn = "/api/ingreso";

// The one person of a session opened with the printed key: whoever started the server may do
// everything the page offers.
const Person kKeyHolder{"clave", "todo"};

void RefuseText(web::HttpResponse& res, int status, const std::string& text) {
  Refuse(res, status, text);
}

}  // namespace

AccessRules::AccessRules(std::vector<std::string> hosts, SessionStore& sessions, SignInKeys& keys)
    : hosts_(std::move(hosts)), sessions_(sessions), keys_(keys) {}

bool AccessRules::Admit(web::HttpRequest& req, web::HttpResponse& res) {
  const std::string host = req.Header("Host");
  if (req.HeaderCount("Host") != 1 ||
      std::find(hosts_.begin(), hosts_.end(), host) == hosts_.end()) {
    RefuseText(res, 421, "Solicitud rechazada: el encabezado Host no nombra este servidor");
    return false;
  }
  if (req.method != "GET" && req.method != "POST") {
    RefuseText(res, 405, "Método no permitido");
    return false;
  }
  if (req.method == "GET" &&
      std::find(kPublicPaths.begin(), kPublicPaths.end(), req.path) != kPublicPaths.end()) {
    return true;
  }
  if (req.method == "POST" && req.path == kSignIn) return true;
  std::string id;
  if (!sessions_.Find(req.Header(kSessionHeader), &id)) {
    RefuseText(res, 401, "Sesión no válida o vencida: vuelva a ingresar");
    return false;
  }
  req.session = id;
  return true;
}

void AccessRules::Route(web::HttpServer& server) {
  server.Post(kSignIn, [this](const web::HttpRequest& req, web::HttpResponse& res) {
    if (!OnlyFields(req, {"clave"}) || !keys_.Spend(req.Param("clave"))) {
      return Refuse(res, 403,
                    "Clave de ingreso no válida, ya usada o vencida: pida una nueva "
                    "dirección de ingreso a tavir serve");
    }
    const std::string secret = sessions_.Open(kKeyHolder);
    if (secret.empty()) return Refuse(res, 500, "No se pudo abrir la sesión");
    Answer(res, web::Json::Object().Set("sesion", secret).Set("persona", kKeyHolder.name));
  });
  server.Post("/api/salida", [this](const web::HttpRequest& req, web::HttpResponse& res) {
    sessions_.End(req.Header(kSessionHeader));
    Answer(res, web::Json::Object().Set("ok", true));
  });
  server.Get("/api/sesion", [this](const web::HttpRequest& req, web::HttpResponse& res) {
    std::string id;
    const auto person = sessions_.Find(req.Header(kSessionHeader), &id);
    if (!person) return Refuse(res, 401, "Sesión no válida o vencida: vuelva a ingresar");
    Answer(res, web::Json::Object().Set("persona", person->name).Set("rol", person->role));
  });
}

}  // namespace tavir
