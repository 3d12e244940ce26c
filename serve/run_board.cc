#include "serve/run_board.h"

#include <filesystem>
#include <sstream>

#include "outside/db/schema_check.h"
#include "run/report_delivery.h"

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
  std::lock_guard lock(mu_);
  const int id = next_id_++;
  const std::string folder = folder_ + "/run-" + std::to_string(id);
  std::error_code ec;
  std::filesystem::create_directories(folder + "/pages", ec);
  options.preview_dir = folder + "/preview";
  options.lines_csv = folder + "/lineas.csv";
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
  auto run = std::make_shared<WebRun>(id, period, std::move(options), device_kind, folder);
  runs_.emplace(id, run);
  threads_.emplace_back([this, run] { Execute(run); });
  return run;
}

void RunBoard::Execute(const std::shared_ptr<WebRun>& run) const {
  std::ostringstream out, err;
  int outcome = static_cast<int>(RunOutcome::kStopped);
  std::string closing;
  std::int64_t journal_run = 0;
  try {
    std::string error;
    auto db = OpenDatabase(db_, false, error);
    if (!db) {
      run->Boxes().Show("", error);
      run->Finish(1, "");
      return;
    }
    if (Status missing = CheckSchema(*db); !missing.ok()) {
      run->Boxes().Show("", missing.text);
      run->Finish(1, "");
      return;
    }
    App app(*db, run->Options(), *run, out, err);
    if (!PositionPeriod(app, run->Period(), error)) {
      run->Boxes().Show("", error);
      run->Finish(1, "");
      return;
    }
    outcome = static_cast<int>(TAVIR(app));
    journal_run = app.journal_run;
    if (outcome == static_cast<int>(RunOutcome::kCompleted) ||
        outcome == static_cast<int>(RunOutcome::kNotDelivered)) {
      closing = ClosingSummary(app);
    }
    if (outcome == static_cast<int>(RunOutcome::kNotDelivered)) {
      closing += "\n" + NotDeliveredMessage(app, app.undelivered, app.options.dry_run);
    }
  } catch (const std::exception& e) {
    // As on the command line: the connection's close takes back any open transaction.
    run->Boxes().Show("", std::string("Corrida detenida: ") + e.what());
  }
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
