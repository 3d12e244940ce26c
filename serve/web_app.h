// The clerk's web page behind `tavir serve`: its files, the lists of the Run screen, starting a
// run, its progress as a stream of server-sent events, the answers to its message boxes and its
// print question, Cancel, the preview's page images drawn when asked for, and the downloads of
// the report and the lines export. Every value the page sends is checked against the lists the
// server holds (payroll types and periods from the database, printers from the print server,
// fixed choices) or read as a whole number: none becomes a path or SQL text.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "outside/base/number_style.h"
#include "outside/web/http_server.h"
#include "serve/access.h"
#include "serve/catalog.h"
#include "serve/page_rights.h"
#include "serve/run_board.h"

namespace tavir {

class WebApp {
 public:
  // approval_configured: the configuration's `aprobacion` (the database's setting counts too).
  // style: of the figures and dates the page shows (the lists' dates, and the page's own
  // figures through the style it is sent).
  WebApp(Catalog& catalog, RunBoard& board, AccessRules& access, PageRights& rights,
         std::string usuario, bool approval_configured, const NumberStyle& style = ReportStyle());
  // Adds the page's routes to the server.
  void Route(web::HttpServer& server);

 private:
  void Catalogue(const web::HttpRequest& req, web::HttpResponse& res);
  void StartRun(const web::HttpRequest& req, web::HttpResponse& res);
  void ListRuns(const web::HttpRequest& req, web::HttpResponse& res);
  void ShowRun(const web::HttpRequest& req, web::HttpResponse& res);
  void Events(const web::HttpRequest& req, web::HttpResponse& res);
  void Cancel(const web::HttpRequest& req, web::HttpResponse& res);
  void Acknowledge(const web::HttpRequest& req, web::HttpResponse& res);
  void AnswerPrint(const web::HttpRequest& req, web::HttpResponse& res);
  void PageImage(const web::HttpRequest& req, web::HttpResponse& res);
  void Download(const web::HttpRequest& req, web::HttpResponse& res, bool report);
  // The run the path's first number names; null (with 404 in `res`) when there is none.
  std::shared_ptr<WebRun> RunOf(const web::HttpRequest& req, web::HttpResponse& res);
  // Whether run `id` of this server ends pending approval.
  bool Pending(int id);

  Catalog& catalog_;
  RunBoard& board_;
  AccessRules& access_;
  PageRights& rights_;
  const std::string usuario_;
  const bool approval_configured_;
  std::mutex pending_mu_;
  std::set<int> pending_;  // the runs of this server that end pending approval
  const NumberStyle& style_;
};

}  // namespace tavir
