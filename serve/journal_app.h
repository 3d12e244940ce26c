// The routes of the Runs screen: the journal's runs list (with the runs this server has under
// way), one run's record and lines, the comparison of two runs, a line's explanation, what a
// reversal would take back and the reversal itself, and a reprint started as a run of the board
// (so its preview and print question are those of any run); and the downloads for spreadsheets
// and print: the runs list, a run's lines as filtered on the page and a comparison as workbooks
// (and the lines as a Spanish CSV), a run's picture and a comparison's as SVG; and the approval
// or rejection of a run pending approval. Every route checks its right.
#pragma once

#include <string>

#include "outside/web/http_server.h"
#include "serve/catalog.h"
#include "serve/journal_view.h"
#include "serve/page_rights.h"
#include "serve/run_board.h"

namespace tavir {

class JournalApp {
 public:
  JournalApp(JournalView& journal, RunBoard& board, Catalog& catalog, PageRights& rights,
             std::string usuario);
  void Route(web::HttpServer& server);

 private:
  void List(const web::HttpRequest& req, web::HttpResponse& res);
  void Show(const web::HttpRequest& req, web::HttpResponse& res);
  void Lines(const web::HttpRequest& req, web::HttpResponse& res);
  void Diff(const web::HttpRequest& req, web::HttpResponse& res);
  void Explain(const web::HttpRequest& req, web::HttpResponse& res);
  void AskRevert(const web::HttpRequest& req, web::HttpResponse& res);
  void Revert(const web::HttpRequest& req, web::HttpResponse& res);
  void Reprint(const web::HttpRequest& req, web::HttpResponse& res);
  void RunsWorkbook(const web::HttpRequest& req, web::HttpResponse& res);
  // The lines as the page filters and sorts them: a workbook, or with `spanish_csv` a CSV.
  void LinesSheet(const web::HttpRequest& req, web::HttpResponse& res, bool spanish_csv);
  void DiffWorkbook(const web::HttpRequest& req, web::HttpResponse& res);
  void RunPicture(const web::HttpRequest& req, web::HttpResponse& res);
  void DiffPicture(const web::HttpRequest& req, web::HttpResponse& res);
  void Decide(const web::HttpRequest& req, web::HttpResponse& res, bool approve);

  JournalView& journal_;
  RunBoard& board_;
  Catalog& catalog_;
  PageRights& rights_;
  const std::string usuario_;
};

}  // namespace tavir
