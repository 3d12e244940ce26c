/*
 * Forks the tavir binary with its output going to two files, and steers it by signals and wait
 * statuses. The constructor returns without waiting for the child; a test can then call
 * WaitUntilPaused, act while the child is stopped, and use Continue or KillHard before Wait. Both
 * waiting methods record the end in ended_ and status_, because a child can be reaped just once.
 */
#include "support/background_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/scratch.h"

namespace tavir::testing {

BackgroundRun::BackgroundRun(const std::vector<std::string>& args, int pause_after,
                             const std::string& dir)
    : BackgroundRun(args, std::to_string(pause_after), dir) {}

BackgroundRun::BackgroundRun(const std::vector<std::string>& args, const std::string& pause,
                             const std::string& dir)
    : out_path_(dir + "/background-stdout"), err_path_(dir + "/background-stderr") {
  std::vector<std::string> argv_text = {TAVIR_BIN};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // Set after the fork, so the pause reaches this child and not the test process or its other
    // runs.
    setenv("TAVIR_TEST_PAUSE_AFTER", pause.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
}

BackgroundRun::~BackgroundRun() {
  // Once the child is reaped its pid may be given to another process, so ended_ holds back the
  // kill.
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    Wait();
  }
}

bool BackgroundRun::WaitUntilPaused() {
  int status = 0;
  // WUNTRACED makes waitpid report a stop as well as an end.
  while (waitpid(pid_, &status, WUNTRACED) < 0) {
  }
  if (WIFSTOPPED(status)) return true;
  ended_ = true;
  status_ = status;
  return false;
}

void BackgroundRun::Continue() { kill(pid_, SIGCONT); }
void BackgroundRun::KillHard() { kill(pid_, SIGKILL); }
void BackgroundRun::Signal(int signal_number) { kill(pid_, signal_number); }

int BackgroundRun::Wait() {
  if (!ended_) {
    while (waitpid(pid_, &status_, 0) < 0) {
    }
    ended_ = true;
  }
  return status_;
}

std::string BackgroundRun::Out() const { return ReadWholeFile(out_path_); }
std::string BackgroundRun::Err() const { return ReadWholeFile(err_path_); }

}  // namespace tavir::testing
