// The choices of the web page's Run screen, read from the database: the payroll types and
// classes that have retroactive parameters (PRT, with the payroll's name from NOM), each with its
// concept mode and grouping, and the periods of its calendar (CPR). The page's answers are checked
// against these lists, so that only a period the database holds can be run.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "outside/db/database.h"

namespace tavir {

struct CatalogPeriod {
  std::string ano, mes, prd;
  std::int32_t f_inicio = 0, f_fin = 0;  // day numbers
};

// The last completed run over a payroll's retroactive window (of any period or payroll).
struct CatalogLastRun {
  std::int64_t id = 0;  // 0: none
  std::string tipo, clase, ano, mes, prd, started;
  std::int32_t window_first = 0, window_last = 0;
  std::int64_t novelties = 0;
};

struct CatalogPayroll {
  std::string tipo, clase, descripcion, nomina;
  std::string agrupacion, agrup_cpt, cpt_ret;
  std::vector<CatalogPeriod> periods;
  // The period the Run screen offers first: the first of the calendar after the payroll's last
  // completed run, the first of the calendar when it has none (the last when none comes after).
  std::size_t next_period = 0;
  std::int32_t window_first = 0, window_last = 0;  // PRT's window, from the calendar's dates
  CatalogLastRun last_over_window;
};

class Catalog {
 public:
  // How long the print server's list of printers is kept before it is asked again.
  static constexpr std::chrono::seconds kPrintersKept{5};

  explicit Catalog(std::unique_ptr<Database> db) : db_(std::move(db)) {}
  // Reads the lists afresh. Empty, with a reason in `error`, when they cannot be read.
  std::vector<CatalogPayroll> Payrolls(std::string& error);
  // The print server's printers and, in *default_printer, its default one, and in
  // *default_media the paper that printer's jobs get (the server's name, "Letter"; empty when it
  // says none): asked again once the last answer is a few seconds old, by one request while the
  // others wait for it, so that many pages at once start the spooler's programs only once.
  std::vector<std::string> Printers(std::string* default_printer = nullptr,
                                    std::string* default_media = nullptr);

 private:
  struct PrtWindow;
  // The journal's completed runs, newest first.
  Status CompletedRuns(std::vector<CatalogLastRun>& runs);
  // The payroll's window, its first period to offer and the last run over its window.
  static void PlaceInJournal(CatalogPayroll& p, const PrtWindow& window,
                             const std::vector<CatalogLastRun>& completed);

  std::mutex mu_;
  std::unique_ptr<Database> db_;
  std::mutex printers_mu_;
  std::vector<std::string> printers_;
  std::string default_printer_, default_media_;
  std::chrono::steady_clock::time_point printers_read_{};
  bool printers_known_ = false;
};

}  // namespace tavir
