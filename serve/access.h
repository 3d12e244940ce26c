// Who may use the web server. Every request must name the server in one Host header (so a page
// of another site that points its own name at this address gets nothing). The page's own files
// hold no data and are served to anyone; every other request needs a session. A person signs in
// with the name and password of a TAVIR account (or, with `ingreso = pam`, the machine's
// password of that name) at POST /api/ingreso (`cuenta`, `contrasena`), slowed down after failed
// attempts (access/sign_in.h); the one-time key of the address `tavir serve` printed (`clave`)
// signs in only while the database has no account. The page keeps the session's secret in the
// browser's storage for this origin (never in a cookie, which the browser would also send to
// every other server on the same host, whatever its port) and sends it in the X-Tavir-Sesion
// header. A page of another site can neither read the secret nor make the browser send it, so
// the header also guards every change against forged requests. The rights of each request are
// checked by its route (serve/page_rights.h).
#pragma once

#include <string>
#include <vector>

#include "access/sign_in.h"
#include "outside/web/http_server.h"
#include "serve/session_store.h"
#include "serve/sign_in_keys.h"

namespace tavir {

class PageRights;

class AccessRules {
 public:
  static constexpr const char* kSessionHeader = "X-Tavir-Sesion";

  // hosts: the Host header values that name this server.
  AccessRules(std::vector<std::string> hosts, SessionStore& sessions, SignInKeys& keys,
              PageRights& rights, SignInSetup setup, bool approval_configured);

  // The server's guard: false (with the refusal in `res`) when the request may not go on. A
  // request with a live session gets the session's number in `req.session`.
  bool Admit(web::HttpRequest& req, web::HttpResponse& res);
  // Adds the sign-in (POST /api/ingreso), the sign-out (POST /api/salida) and the session's
  // person with the rights the page may offer (GET /api/sesion).
  void Route(web::HttpServer& server);
  SessionStore& Sessions() { return sessions_; }

 private:
  void SignIn(const web::HttpRequest& req, web::HttpResponse& res);
  void SignInWithKey(const web::HttpRequest& req, web::HttpResponse& res);

  const std::vector<std::string> hosts_;
  SessionStore& sessions_;
  SignInKeys& keys_;
  PageRights& rights_;
  const SignInSetup setup_;
  const bool approval_configured_;
  SignInThrottle throttle_;
};

}  // namespace tavir
