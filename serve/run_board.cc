#include "serve/run_board.h"

#include <filesystem>
#include <sstream>

#include "outside/db/schema_check.h"
#include "run/journal.h"
#include "run/report_delivery.h"
#include "run/reprint.h"

namespace tavir {

RunBoard::RunBoard(std::string db, std::string folder)
    : db_(std::move(db)), folder_(std::move(folder)) {}

RunBoard::~RunBoard() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mu_);
    for (auto& [id, run] : runs_) run->Abandon();
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
}

std::shared_ptr<WebRun> RunBoard::Start(const PeriodRequest& period, RunOptions options,
                                        const std::string& device_kind,
                                        const std::string& printer) {
  return Add(period, std::move(options), device_kind, printer, 0);
}

std::shared_ptr<WebRun> RunBoard::StartReprint(std::int64_t journal_run,
                                               const PeriodRequest& period, RunOptions options,
                                               const std::string& device_kind,
                                               const std::string& printer) {
  return Add(period, std::move(options), device_kind, printer, journal_run);
}

std::shared_ptr<WebRun> RunBoard::Add(const PeriodRequest& period, RunOptions options,
                                      const std::string& device_kind, const std::string& printer,
                                      std::int64_t reprint_of) {
  std::lock_guard lock(mu_);
  const int id = next_id_++;
  const std::string folder = folder_ + "/run-" + std::to_string(id);
  std::error_code ec;
  std::filesystem::create_directories(folder + "/pages", ec);
  options.preview_dir = folder + "/preview";
  options.lines_csv = reprint_of != 0 ? "" : folder + "/lineas.csv";
  options.quiet = true;
  if (device_kind == "impresora") {
    options.device.device = printer.empty() ? "printer" : "printer=" + printer;
  } else if (device_kind == "disco") {
    options.device.device = "disk=" + folder + "/novedades.pdf";
  } else if (device_kind == "metafile") {
    std::filesystem::create_directories(folder + "/metafiles", ec);
    options.device.device = "metafile=" + folder + "/metafiles/NOV";
  } else {
    options.device.device = "preview";
  }
  auto run =
      std::make_shared<WebRun>(id, period, std::move(options), device_kind, folder, reprint_of);
  runs_.emplace(id, run);
  ++started_;
  threads_.emplace_back([this, run] { Execute(run); });
  return run;
}

int RunBoard::RunOn(Database& db, WebRun& run, std::ostringstream& out, std::ostringstream& err,
                    std::string& closing, std::int64_t& journal_run) const {
  std::string error;
  App app(db, run.Options(), run, out, err);
  if (run.ReprintOf() != 0) {
    // As `tavir reprint`: the journal's lines of a completed run, NVN untouched.
    JournalRun journal;
    std::vector<PrintedLine> lines;
    if (!LoadRun(db, run.ReprintOf(), journal) || !LoadLines(db, run.ReprintOf(), lines)) {
      run.Boxes().Show(
          "", "No se pueden leer las líneas de la corrida " + std::to_string(run.ReprintOf()));
      return 1;
    }
    const int outcome = static_cast<int>(Reprint(app, journal, lines));
    if (outcome == static_cast<int>(RunOutcome::kCompleted)) {
      closing = "Reporte de la corrida " + std::to_string(run.ReprintOf()) +
                " reimpreso: " + std::to_string(lines.size()) + " líneas";
    }
    return outcome;
  }
  if (Status positioned = PositionPeriod(app, run.Period()); !positioned.ok()) {
    run.Boxes().Show("", positioned.text);
    return PositionFailureStatus(positioned);
  }
  const int outcome = static_cast<int>(TAVIR(app));
  journal_run = app.journal_run;
  if (outcome == static_cast<int>(RunOutcome::kCompleted) ||
      outcome == static_cast<int>(RunOutcome::kNotDelivered)) {
    closing = ClosingSummary(app);
  }
  if (outcome == static_cast<int>(RunOutcome::kNotDelivered)) {
    closing += "\n" + NotDeliveredMessage(app, app.undelivered, app.options.dry_run);
  }
  return outcome;
}

void RunBoard::Execute(const std::shared_ptr<WebRun>& run) {
  std::ostringstream out, err;
  int outcome = static_cast<int>(RunOutcome::kStopped);
  std::string closing;
  std::int64_t journal_run = 0;
  try {
    Status opened;
    auto db = OpenDatabase(db_, false, opened);
    if (!db) {
      run->Boxes().Show("", opened.text);
      outcome = 1;
    } else if (Status missing = CheckSchema(*db); !missing.ok()) {
      run->Boxes().Show("", missing.text);
      outcome = 1;
    } else {
      outcome = RunOn(*db, *run, out, err, closing, journal_run);
    }
  } catch (const std::exception& e) {
    // As on the command line: the connection's close takes back any open transaction.
    run->Boxes().Show("", std::string("Corrida detenida: ") + e.what());
  }
  ++ended_;
  run->Finish(outcome, closing, out.str(), journal_run);
}

std::shared_ptr<WebRun> RunBoard::Find(int id) const {
  std::lock_guard lock(mu_);
  auto it = runs_.find(id);
  return it == runs_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<WebRun>> RunBoard::All() const {
  std::lock_guard lock(mu_);
  std::vector<std::shared_ptr<WebRun>> all;
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) all.push_back(it->second);
  return all;
}

}  // namespace tavir
