// Who may use the web server. Every request must name the server in its Host header (so a page
// of another site that points its own name at this address gets nothing), and must carry the
// access key: once in the address the server printed, then in an HttpOnly, SameSite=Strict
// cookie. A visit with the key opens a session with a token of its own; every POST must carry
// that token in the X-Tavir-Token header, which a page of another site cannot read or send.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "outside/web/http_server.h"

namespace tavir {

class AccessRules {
 public:
  // key: the access key. hosts: the Host header values that name this server.
  AccessRules(std::string key, std::vector<std::string> hosts);

  // The server's guard: false (with the refusal in `res`) when the request may not go on. A
  // visit of "/" with the key in the address sets the cookies and sends the browser on to "/".
  bool Admit(const web::HttpRequest& req, web::HttpResponse& res);
  // The token of the request's session (empty without one).
  std::string TokenOf(const web::HttpRequest& req) const;

 private:
  static void Refuse(web::HttpResponse& res, int status, const std::string& text);

  const std::string key_;
  const std::vector<std::string> hosts_;
  mutable std::mutex mu_;
  std::map<std::string, std::string> sessions_;  // session id -> token
};

}  // namespace tavir
