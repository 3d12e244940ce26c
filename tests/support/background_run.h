// A tavir run in the background, for tests that act on a run under way: the test hook
// TAVIR_TEST_PAUSE_AFTER (state/test_pause.h) stops the program after that many employees, or
// right after its commit ("commit"), so the tests wait for a state, never for a time.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavir::testing {

class BackgroundRun {
 public:
  // Starts the binary with `args`, standard input from /dev/null and its output kept in `dir`.
  BackgroundRun(const std::vector<std::string>& args, int pause_after, const std::string& dir);
  BackgroundRun(const std::vector<std::string>& args, const std::string& pause,
                const std::string& dir);
  // A run still going is killed.
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Waits until the run has stopped itself midway; false when it ended instead.
  bool WaitUntilPaused();
  void Continue();
  void KillHard();
  // Waits for the end; the raw wait status.
  int Wait();
  std::string Out() const;
  std::string Err() const;
  void Signal(int signal_number);

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  std::string out_path_, err_path_;
};

}  // namespace tavir::testing
