// The routes of the Runs screen: the journal's runs list (with the runs this server has under
// way), one run's record and lines, the comparison of two runs, a line's explanation, what a
// reversal would take back and the reversal itself, and a reprint started as a run of the board
// (so its preview and print question are those of any run); and the downloads for spreadsheets
// and print: the runs list, a run's lines as filtered on the page and a comparison as workbooks
// (and the lines as a Spanish CSV), a run's picture and a comparison's as SVG; and the approval
// or rejection of a run pending approval. Every route checks its right. A run compares with
// another run or with now: a dry run of its period, nothing written. The lines are found by a
// search and added up per concept and per employee (serve/line_search.h); the texts the server
// writes (dates, explanations, what a reversal takes back) are in the page's number style.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "outside/base/number_style.h"
#include "outside/web/http_server.h"
#include "serve/catalog.h"
#include "serve/journal_view.h"
#include "serve/page_rights.h"
#include "serve/run_board.h"

namespace tavir {

class JournalApp {
 public:
  JournalApp(JournalView& journal, RunBoard& board, Catalog& catalog, PageRights& rights,
             std::string usuario, const NumberStyle& style = ReportStyle());
  void Route(web::HttpServer& server);

 private:
  void List(const web::HttpRequest& req, web::HttpResponse& res);
  void Show(const web::HttpRequest& req, web::HttpResponse& res);
  void Lines(const web::HttpRequest& req, web::HttpResponse& res);
  void Diff(const web::HttpRequest& req, web::HttpResponse& res);
  void DiffNow(const web::HttpRequest& req, web::HttpResponse& res);
  void Explain(const web::HttpRequest& req, web::HttpResponse& res);
  void AskApprove(const web::HttpRequest& req, web::HttpResponse& res);
  void AskRevert(const web::HttpRequest& req, web::HttpResponse& res);
  void Revert(const web::HttpRequest& req, web::HttpResponse& res);
  void Reprint(const web::HttpRequest& req, web::HttpResponse& res);
  void RunsWorkbook(const web::HttpRequest& req, web::HttpResponse& res);
  // The lines as the page filters and sorts them: a workbook, or with `spanish_csv` a CSV.
  void LinesSheet(const web::HttpRequest& req, web::HttpResponse& res, bool spanish_csv);
  // A comparison's workbook and picture; with `now`, of the run and a dry run now.
  void DiffWorkbook(const web::HttpRequest& req, web::HttpResponse& res, bool now);
  void RunPicture(const web::HttpRequest& req, web::HttpResponse& res);
  void DiffPicture(const web::HttpRequest& req, web::HttpResponse& res, bool now);
  void Decide(const web::HttpRequest& req, web::HttpResponse& res, bool approve);

  // The two sides of a comparison the path names: the run of its first number and the run of
  // its second, or with `now` the lines a dry run prints now.
  struct Sides_ {
    std::int64_t before = 0, after = 0;
    std::string before_name, after_name;  // "corrida 3", "ahora"
    std::shared_ptr<const std::vector<PrintedLine>> a, b;
  };
  Status Sides(const web::HttpRequest& req, bool now, Sides_& sides);

  JournalView& journal_;
  RunBoard& board_;
  Catalog& catalog_;
  PageRights& rights_;
  const std::string usuario_;
  const NumberStyle& style_;
};

}  // namespace tavir
