// Ctrl-C (SIGINT) and SIGTERM during a run. The signals are taken by a thread of their own instead
// of cutting the run short anywhere: it says in one line what became of the run, removes the
// folders and files registered with it and ends the process. Before the run's commit nothing of
// the run is in the database (the open transaction dies with the process), and a run that a
// signal has ended never begins its commit; a signal during the commit waits for the commit's
// end; after it the novelties are posted and the line says so, followed by the caller's text on
// how to get the report without posting them again.
#pragma once

#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outside/base/placed_files.h"

namespace tavir {

// Exit statuses of an interrupted run: before the commit 128 + the signal's number (130 for
// Ctrl-C, 143 for SIGTERM), as shells report it; after the commit the status of a report that
// was not delivered.
inline constexpr int kInterruptedAfterCommitStatus = 4;

class InterruptWatch {
 public:
  // kInterrupted: a signal has ended the run before its commit; the process is ending.
  enum class Phase { kNothingWritten, kCommitting, kCommitted, kInterrupted };

  // Blocks SIGINT and SIGTERM in the calling thread (threads it starts later inherit that) and
  // starts the thread that waits for them. dry_run: nothing is ever written. report_again: what
  // the line after the commit adds on getting the report.
  InterruptWatch(bool dry_run, std::string report_again);
  // Stops waiting and gives the calling thread its signal mask back.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Called by the run just before its commit. Once a signal has ended the run (its line says
  // that nothing was written), this never returns: the process ends while the run waits here,
  // so nothing is committed after the line was said.
  void EnterCommit();
  // The commit's outcome: kCommitted, or kNothingWritten when the database refused it.
  void SetPhase(Phase phase) { phase_.store(phase); }
  // What the line after the commit adds on getting the report, once it is better known.
  void SetReportAgain(std::string report_again);
  // A folder that is the run's own scratch: removed when a signal ends the process.
  void RemoveOnInterrupt(const std::string& dir);
  // Files the run wrote ahead of their delivery: removed too, unless kept by then.
  void RemoveOnInterrupt(std::shared_ptr<PlacedFiles> files);

  // The line said for a signal in a phase (for the tests of its wording).
  std::string Message(int signal_number, Phase phase) const;

 private:
  void Watch();

  bool dry_run_;
  mutable std::mutex report_again_mutex_;
  std::string report_again_;
  std::atomic<Phase> phase_{Phase::kNothingWritten};
  std::atomic<bool> stopping_{false};
  std::mutex dirs_mutex_;
  std::vector<std::string> dirs_;
  std::vector<std::shared_ptr<PlacedFiles>> placed_;
  sigset_t old_mask_;
  std::thread watcher_;
};

}  // namespace tavir
