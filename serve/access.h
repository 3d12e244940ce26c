// Who may use the web server. Every request must name the server in one Host header (so a page
// of another site that points its own name at this address gets nothing). The page's own files
// hold no data and are served to anyone; every other request needs a session: the page signs in
// by sending a one-time key (from the address `tavir serve` printed) to /api/ingreso, keeps the
// session's secret in the browser's storage for this origin (never in a cookie, which the
// browser would also send to every other server on the same host, whatever its port) and sends
// it in the X-Tavir-Sesion header. A page of another site can neither read the secret nor make
// the browser send it, so the header also guards every change against forged requests.
#pragma once

#include <string>
#include <vector>

#include "outside/web/http_server.h"
#include "serve/session_store.h"
#include "serve/sign_in_keys.h"

namespace tavir {

class AccessRules {
 public:
  static constexpr const char* kSessionHeader = "X-Tavir-Sesion";

  // hosts: the Host header values that name this server.
  AccessRules(std::vector<std::string> hosts, SessionStore& sessions, SignInKeys& keys);

  // The server's guard: false (with the refusal in `res`) when the request may not go on. A
  // request with a live session gets the session's number in `req.session`.
  bool Admit(web::HttpRequest& req, web::HttpResponse& res);
  // Adds the sign-in (POST /api/ingreso, field `clave`), the sign-out (POST /api/salida) and
  // the session's person (GET /api/sesion).
  void Route(web::HttpServer& server);
  SessionStore& Sessions() { return sessions_; }

 private:
  const std::vector<std::string> hosts_;
  SessionStore& sessions_;
  SignInKeys& keys_;
};

}  // namespace tavir
