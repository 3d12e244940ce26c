// The runs the web server has started: each in a thread of its own on a connection of its own
// (so the period lock of the database keeps one run per period, as on the command line), each
// with a private folder for its report, page images and lines export. Runs stay listed until the
// server ends; closing the board lets every waiting run go on and waits for all of them to end.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serve/web_run.h"

namespace tavir {

class RunBoard {
 public:
  // db: the database every run opens. folder: the server's private folder.
  RunBoard(std::string db, std::string folder);
  ~RunBoard();
  RunBoard(const RunBoard&) = delete;
  RunBoard& operator=(const RunBoard&) = delete;

  // Starts a run. `device_kind` is "pantalla", "impresora", "disco" or "metafile"; the device's
  // file, when it has one, lies in the run's folder. The new run.
  std::shared_ptr<WebRun> Start(const PeriodRequest& period, RunOptions options,
                                const std::string& device_kind, const std::string& printer);
  std::shared_ptr<WebRun> Find(int id) const;
  // Every run, newest first.
  std::vector<std::shared_ptr<WebRun>> All() const;

 private:
  void Execute(const std::shared_ptr<WebRun>& run) const;

  const std::string db_;
  const std::string folder_;
  mutable std::mutex mu_;
  std::map<int, std::shared_ptr<WebRun>> runs_;
  std::vector<std::thread> threads_;
  int next_id_ = 1;
};

}  // namespace tavir
