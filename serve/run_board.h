// The runs the web server has started: each in a thread of its own on a connection of its own
// (so the period lock of the database keeps one run per period, as on the command line), each
// with a private folder for its report, page images and lines export. A finished run stays
// listed, with its downloads, until it is among the oldest beyond the few finished runs kept or
// has been finished for hours: then its folder is removed and its thread joined. Closing the
// board lets every waiting run go on and waits for all of them to end.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "outside/base/number_style.h"
#include "serve/web_run.h"

namespace tavir {

class RunBoard {
 public:
  static constexpr int kFinishedKept = 20;
  static constexpr std::chrono::hours kFinishedFor{12};

  // db: the database every run opens. folder: the server's private folder. At most
  // `finished_kept` finished runs are kept, none longer than `finished_for` after its end.
  RunBoard(std::string db, std::string folder, int finished_kept = kFinishedKept,
           std::chrono::seconds finished_for = kFinishedFor);
  ~RunBoard();
  RunBoard(const RunBoard&) = delete;
  RunBoard& operator=(const RunBoard&) = delete;

  // Starts a run. `device_kind` is "pantalla", "impresora", "disco" or "metafile"; the device's
  // file, when it has one, lies in the run's folder. The new run.
  std::shared_ptr<WebRun> Start(const PeriodRequest& period, RunOptions options,
                                const std::string& device_kind, const std::string& printer);
  // Starts a reprint of the journal's run `journal_run` (of `period`) from the journal's lines,
  // as `tavir reprint` does: its preview and print question are those of any run.
  std::shared_ptr<WebRun> StartReprint(std::int64_t journal_run, const PeriodRequest& period,
                                       RunOptions options, const std::string& device_kind,
                                       const std::string& printer);
  // The number style of the runs' closing summaries (outside/base/number_style.h); the report's
  // own until set. Set before the first run.
  void SetNumberStyle(const NumberStyle& style) { style_ = &style; }
  std::shared_ptr<WebRun> Find(int id) const;
  // How many runs have ended since the board began: the journal changes with each.
  std::uint64_t Ended() const { return ended_.load(); }
  // Whether a run of the board is under way (not ended).
  bool UnderWay() const { return started_.load() != ended_.load(); }
  // Every run kept, newest first.
  std::vector<std::shared_ptr<WebRun>> All();
  // The threads that work each run's employees (RunOptions::threads; 0: one per processor).
  void SetThreads(int threads) { threads_per_run_ = threads; }

 private:
  std::shared_ptr<WebRun> Add(const PeriodRequest& period, RunOptions options,
                              const std::string& device_kind, const std::string& printer,
                              std::int64_t reprint_of);
  void Execute(const std::shared_ptr<WebRun>& run);
  // Lets go of the finished runs beyond those kept: their folders and threads.
  void Prune();
  // The run's own work on its connection; the exit status.
  int RunOn(Database& db, WebRun& run, std::ostringstream& out, std::ostringstream& err,
            std::string& closing, std::int64_t& journal_run) const;

  const std::string db_;
  const NumberStyle* style_ = &ReportStyle();
  const std::string folder_;
  const int finished_kept_;
  const std::chrono::seconds finished_for_;
  mutable std::mutex mu_;
  std::map<int, std::shared_ptr<WebRun>> runs_;
  std::map<int, std::thread> threads_;
  std::map<int, std::chrono::steady_clock::time_point> finished_;  // when each run ended
  int next_id_ = 1;
  int threads_per_run_ = 0;
  std::atomic<std::uint64_t> started_{0}, ended_{0};
};

}  // namespace tavir
