#include "outside/base/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <utility>

#include "outside/base/files.h"

namespace tavir {

namespace {

sigset_t InterruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

InterruptWatch::InterruptWatch(bool dry_run, std::string report_again)
    : dry_run_(dry_run), report_again_(std::move(report_again)) {
  sigset_t set = InterruptSignals();
  pthread_sigmask(SIG_BLOCK, &set, &old_mask_);
  watcher_ = std::thread([this] { Watch(); });
}

InterruptWatch::~InterruptWatch() {
  stopping_.store(true);
  // The watcher waits in sigwait: a signal sent to that thread alone wakes it.
  pthread_kill(watcher_.native_handle(), SIGTERM);
  watcher_.join();
  // A signal that arrived meanwhile stays pending until the mask is given back; it then ends the
  // process as it would have without the watch.
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

void InterruptWatch::RemoveOnInterrupt(const std::string& dir) {
  std::lock_guard<std::mutex> lock(dirs_mutex_);
  dirs_.push_back(dir);
}

void InterruptWatch::RemoveOnInterrupt(std::shared_ptr<PlacedFiles> files) {
  std::lock_guard<std::mutex> lock(dirs_mutex_);
  placed_.push_back(std::move(files));
}

void InterruptWatch::SetReportAgain(std::string report_again) {
  std::lock_guard<std::mutex> lock(report_again_mutex_);
  report_again_ = std::move(report_again);
}

void InterruptWatch::EnterCommit() {
  Phase expected = Phase::kNothingWritten;
  if (phase_.compare_exchange_strong(expected, Phase::kCommitting)) return;
  // The watcher has taken a signal: it ends the process.
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

std::string InterruptWatch::Message(int signal_number, Phase phase) const {
  const std::string what = signal_number == SIGINT ? "Ctrl-C" : "SIGTERM";
  if (dry_run_ || phase == Phase::kNothingWritten) {
    return "Corrida interrumpida (" + what + "): no se escribió nada en la base de datos.";
  }
  std::lock_guard<std::mutex> lock(report_again_mutex_);
  return "Corrida interrumpida (" + what +
         ") después de registrar las novedades: ya están en la base de datos y el reporte puede no "
         "haberse entregado. " +
         report_again_;
}

void InterruptWatch::Watch() {
  const sigset_t set = InterruptSignals();
  int signal_number = 0;
  for (;;) {
    if (sigwait(&set, &signal_number) != 0) continue;
    if (stopping_.load()) return;
    break;
  }
  // Before the commit the run is ended here: from now on it cannot begin its commit. A commit
  // under way is not cut: its outcome decides what the line says.
  Phase phase = Phase::kNothingWritten;
  while (!phase_.compare_exchange_strong(phase, Phase::kInterrupted) &&
         phase != Phase::kCommitted) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    phase = Phase::kNothingWritten;
  }
  const std::string line = "\n" + Message(signal_number, phase) + "\n";
  (void)!write(STDERR_FILENO, line.data(), line.size());
  // The run's threads go on until the process ends and may meet the files going below: what they
  // would say then is no end of the run, which the line has said.
  if (const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC); quiet >= 0) {
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
  }
  {
    std::lock_guard<std::mutex> lock(dirs_mutex_);
    for (const auto& files : placed_) files->RemoveAll();
    // A page writer may still add a file while the folder is being removed: try again until the
    // folder is gone (once it is, nothing can be written into it).
    for (const std::string& dir : dirs_) {
      for (int attempt = 0; attempt < 100 && std::filesystem::exists(dir); ++attempt) {
        RemoveTree(dir);
      }
    }
  }
  // The process ends here, without unwinding the run: the open transaction dies with it.
  _exit(phase == Phase::kCommitted && !dry_run_ ? kInterruptedAfterCommitStatus
                                                : 128 + signal_number);
}

}  // namespace tavir
