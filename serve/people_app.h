// The routes of the page's people, settings and audit trail: an administrator's list of
// accounts with adding one and changing its password, role or state (each change ends the
// person's sessions), anyone's own password, the database's approval setting, and the audit
// trail filtered by person, action and day, with its CSV export. Every route checks its right.
#pragma once

#include "access/sign_in.h"
#include "outside/web/http_server.h"
#include "serve/page_rights.h"

namespace tavir {

class PeopleApp {
 public:
  PeopleApp(PageRights& rights, SignInMode mode, bool approval_configured);
  void Route(web::HttpServer& server);

 private:
  void List(const web::HttpRequest& req, web::HttpResponse& res);
  void Add(const web::HttpRequest& req, web::HttpResponse& res);
  void Change(const web::HttpRequest& req, web::HttpResponse& res, const std::string& what);
  void OwnPassword(const web::HttpRequest& req, web::HttpResponse& res);
  void Settings(const web::HttpRequest& req, web::HttpResponse& res);
  void ChangeSettings(const web::HttpRequest& req, web::HttpResponse& res);
  // The trail as rows for the page, or as a file: CSV, or with `xlsx` a workbook.
  void Audit(const web::HttpRequest& req, web::HttpResponse& res, bool file, bool xlsx);

  PageRights& rights_;
  const SignInMode mode_;
  const bool approval_configured_;
};

}  // namespace tavir
