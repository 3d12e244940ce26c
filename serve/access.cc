#include "serve/access.h"

#include <algorithm>

#include "outside/web/random_token.h"

namespace tavir {
namespace {

constexpr const char* kKeyCookie = "tavir_clave";
constexpr const char* kSessionCookie = "tavir_sesion";
constexpr const char* kCookieRules = "; Path=/; HttpOnly; SameSite=Strict";

}  // namespace

AccessRules::AccessRules(std::string key, std::vector<std::string> hosts)
    : key_(std::move(key)), hosts_(std::move(hosts)) {}

void AccessRules::Refuse(web::HttpResponse& res, int status, const std::string& text) {
  res.status = status;
  res.content_type = "text/plain; charset=utf-8";
  res.body = text + "\n";
}

bool AccessRules::Admit(const web::HttpRequest& req, web::HttpResponse& res) {
  const std::string host = req.Header("Host");
  if (std::find(hosts_.begin(), hosts_.end(), host) == hosts_.end()) {
    Refuse(res, 421, "Solicitud rechazada: el encabezado Host no nombra este servidor");
    return false;
  }
  if (req.method != "GET" && req.method != "POST") {
    Refuse(res, 405, "Método no permitido");
    return false;
  }
  // The key in the address: only on the first visit of the page itself.
  if (req.method == "GET" && req.path == "/" && req.ParamCount("clave") == 1) {
    if (!web::SameSecret(req.Param("clave"), key_)) {
      Refuse(res, 403, "Clave de acceso no válida");
      return false;
    }
    const std::string session = web::RandomHex(16), token = web::RandomHex(16);
    if (session.empty() || token.empty()) {
      Refuse(res, 500, "No se pudo abrir la sesión");
      return false;
    }
    {
      std::lock_guard lock(mu_);
      sessions_[session] = token;
    }
    res.status = 303;
    res.headers.emplace_back("Set-Cookie", std::string(kKeyCookie) + "=" + key_ + kCookieRules);
    res.headers.emplace_back("Set-Cookie",
                             std::string(kSessionCookie) + "=" + session + kCookieRules);
    // The browser leaves the key out of its address bar and history.
    res.headers.emplace_back("Location", "/");
    res.body.clear();
    return false;
  }
  if (!web::SameSecret(req.Cookie(kKeyCookie), key_)) {
    Refuse(res, 403,
           "Falta la clave de acceso: abra la dirección que tavir serve mostró al iniciar");
    return false;
  }
  if (req.method == "POST") {
    const std::string token = TokenOf(req);
    if (token.empty() || !web::SameSecret(req.Header("X-Tavir-Token"), token)) {
      Refuse(res, 403, "Solicitud rechazada: falta la ficha de la sesión");
      return false;
    }
  }
  return true;
}

std::string AccessRules::TokenOf(const web::HttpRequest& req) const {
  const std::string session = req.Cookie(kSessionCookie);
  std::lock_guard lock(mu_);
  auto it = sessions_.find(session);
  return it == sessions_.end() ? "" : it->second;
}

}  // namespace tavir
