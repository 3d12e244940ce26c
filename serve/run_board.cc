/*
 * Carries out the page's runs in the background, each on its own thread with its own folder and
 * database connection. Add registers a WebRun and starts Execute, which opens the database, leaves
 * the work to RunOn and notes the end in finished_. Prune, called before each start and each
 * listing, takes old finished runs out of the three maps, which mu_ guards. Runs are shared
 * pointers, so a caller may still hold one the board has dropped.
 */
#include "serve/run_board.h"

#include <filesystem>
#include <sstream>

#include "journal/journal_queries.h"
#include "journal/reprint.h"
#include "journal/reversal.h"
#include "outside/base/files.h"
#include "outside/db/schema_check.h"
#include "run/report_delivery.h"

namespace tavir {
namespace {

// What the run said on its output, as the page says it: the files of the run's folder lie on the
// server, where the clerk cannot reach them; the report written to "disco" is the page's download.
std::string PageWords(std::string said, const std::string& folder) {
  auto replace = [&said](const std::string& from, const std::string& to) {
    for (std::size_t at = said.find(from); at != std::string::npos; at = said.find(from, at)) {
      said.replace(at, from.size(), to);
      // Goes on after the inserted text, so a replacement that held the searched text could not
      // loop for ever.
      at += to.size();
    }
  };
  // The order matters: the last replacement strips the folder from every path, after which the two
  // longer texts would no longer be found.
  replace("Reporte escrito en " + folder + "/novedades.pdf",
          "Reporte escrito en el PDF que se descarga");
  replace(folder + "/metafiles/", "");
  replace(folder + "/", "");
  return said;
}

}  // namespace

RunBoard::RunBoard(std::string db, std::string folder, int finished_kept,
                   std::chrono::seconds finished_for)
    : db_(std::move(db)),
      folder_(std::move(folder)),
      finished_kept_(finished_kept),
      finished_for_(finished_for) {}

// Asks every run to stop, then waits for the threads with mu_ released. Execute takes mu_ at its
// end, so joining under the lock would leave both sides waiting.
RunBoard::~RunBoard() {
  std::map<int, std::thread> threads;
  {
    std::lock_guard lock(mu_);
    for (auto& [id, run] : runs_) run->Abandon();
    threads.swap(threads_);
  }
  for (auto& [id, t] : threads) t.join();
}

// Takes the runs out of the maps under the lock, but joins and deletes folders after it, so that
// other requests do not wait for the disk.
void RunBoard::Prune() {
  std::vector<std::pair<std::shared_ptr<WebRun>, std::thread>> gone;
  {
    std::lock_guard lock(mu_);
    const auto now = std::chrono::steady_clock::now();
    // With 12 finished and 10 kept this is 2: the two oldest go whatever their age, and from there
    // on only runs older than finished_for_ do.
    int beyond = static_cast<int>(finished_.size()) - finished_kept_;
    // Oldest first: the runs' numbers grow with their starts.
    for (auto it = finished_.begin(); it != finished_.end();) {
      if (beyond <= 0 && now - it->second < finished_for_) {
        ++it;
        continue;
      }
      --beyond;
      const int id = it->first;
      // The thread is moved out before its entry is erased, because destroying a std::thread that
      // is still joinable ends the program.
      gone.emplace_back(runs_[id], std::move(threads_[id]));
      runs_.erase(id);
      threads_.erase(id);
      it = finished_.erase(it);
    }
  }
  for (auto& [run, thread] : gone) {
    // The run's thread has told its end: what is left of it is its return.
    if (thread.joinable()) thread.join();
    RemoveTree(run->Folder());
  }
}

// The 0 marks an ordinary run; a reprint passes the journal number of the run to print again.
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
  // Comes before the lock, because Prune takes mu_ itself.
  Prune();
  std::lock_guard lock(mu_);
  const int id = next_id_++;
  const std::string folder = folder_ + "/run-" + std::to_string(id);
  std::error_code ec;
  std::filesystem::create_directories(folder + "/pages", ec);
  options.preview_dir = folder + "/preview";
  // Only an ordinary run gets a file of its lines; for a reprint the path stays blank.
  options.lines_csv = reprint_of != 0 ? "" : folder + "/lineas.csv";
  options.quiet = true;
  options.threads = threads_per_run_;
  // With the printer "front" the device is "printer=front", and without a name just "printer". A
  // kind not listed here falls through to the preview.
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
  // The thread holds its own shared pointer, so the run lives until Execute returns. Since mu_ is
  // still held, even a run that ends at once cannot enter finished_ before its thread is in
  // threads_, where Prune looks for it.
  threads_.emplace(id, std::thread([this, run] { Execute(run); }));
  return run;
}

// Returns the run's exit status and fills closing and journal_run for Execute. Both keep their
// starting values on the early returns.
int RunBoard::RunOn(Database& db, WebRun& run, std::ostringstream& out, std::ostringstream& err,
                    std::string& closing, std::int64_t& journal_run) const {
  App app(db, run.Options(), run, out, err);
  // The page names the run by its journal number from the moment the run has one.
  run.FollowJournalNumber(&app.journal_run);
  // Clears the pointer on every way out, exceptions included, because it leads into app. Being
  // declared after app, the guard is destroyed before it.
  struct Unfollow {
    WebRun& run;
    ~Unfollow() { run.FollowJournalNumber(nullptr); }
  } unfollow{run};
  if (run.ReprintOf() != 0) {
    // As `tavir reprint`: the journal's lines of a completed run, NVN untouched.
    JournalRun journal;
    std::vector<PrintedLine> lines;
    StatusOr<bool> found = LoadRun(db, run.ReprintOf(), journal);
    // The order counts: found may be read only when it is ok, and the lines are loaded only for a
    // run that exists.
    if (!found.ok() || !*found || !LoadLines(db, run.ReprintOf(), lines)) {
      run.Boxes().Show(
          "", "No se pueden leer las líneas de la corrida " + std::to_string(run.ReprintOf()));
      return 1;
    }
    const int outcome = static_cast<int>(Reprint(app, journal, lines));
    if (outcome == static_cast<int>(RunOutcome::kCompleted)) {
      closing = "Reporte de la corrida " + std::to_string(run.ReprintOf()) +
                " reimpreso: " + Count(static_cast<std::int64_t>(lines.size()), *style_) +
                " líneas";
    }
    // A reprint leaves journal_run at 0, since it only prints a run the journal already has.
    return outcome;
  }
  if (Status positioned = PositionPeriod(app, run.Period()); !positioned.ok()) {
    run.Boxes().Show("", positioned.text);
    return PositionFailureStatus(positioned);
  }
  const int outcome = static_cast<int>(TAVIR(app));
  journal_run = app.journal_run;
  // Journal number 57 in a dry run gives "Corrida 57 (prueba)" with the summary on the next line;
  // with number 0 the summary stands alone.
  if (outcome == static_cast<int>(RunOutcome::kCompleted) ||
      outcome == static_cast<int>(RunOutcome::kNotDelivered)) {
    // As the command line says it: the run's number in the journal, then the summary.
    closing = (journal_run != 0 ? "Corrida " + std::to_string(journal_run) +
                                      (app.options.dry_run ? " (prueba)\n" : "\n")
                                : std::string()) +
              ClosingSummary(app, *style_);
  }
  if (outcome == static_cast<int>(RunOutcome::kNotDelivered)) {
    closing += "\n" + NotDeliveredMessage(app, app.undelivered, app.options.dry_run);
  }
  return outcome;
}

void RunBoard::Execute(const std::shared_ptr<WebRun>& run) {
  std::ostringstream out, err;
  // Stays like this when the work throws, so a run cut short by an exception finishes as stopped.
  int outcome = static_cast<int>(RunOutcome::kStopped);
  std::string closing;
  std::int64_t journal_run = 0;
  try {
    Status opened;
    // Declared inside the try block, so the connection is closed before Finish tells the page that
    // the run is over.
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
  // Comes before the entry in finished_, the only place Prune looks, so no run is dropped before
  // it has told its end.
  run->Finish(outcome, closing, PageWords(out.str(), run->Folder()), journal_run);
  std::lock_guard lock(mu_);
  finished_[run->Id()] = std::chrono::steady_clock::now();
}

// Gives null both for a number never used and for a run already pruned, so callers must check.
std::shared_ptr<WebRun> RunBoard::Find(int id) const {
  std::lock_guard lock(mu_);
  auto it = runs_.find(id);
  return it == runs_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<WebRun>> RunBoard::All() {
  Prune();
  std::lock_guard lock(mu_);
  std::vector<std::shared_ptr<WebRun>> all;
  // Walks the numbers backwards, which puts the newest run first.
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) all.push_back(it->second);
  return all;
}

}  // namespace tavir
