#include "outside/base/process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tavir {

namespace {

void CloseQuietly(int fd) {
  if (fd >= 0) close(fd);
}

// Closes every descriptor from `first` on except `keep`; only calls that are safe in a child
// of a threaded process between fork and exec.
int CloseRange(unsigned first, unsigned last) {
  return static_cast<int>(syscall(SYS_close_range, first, last, 0u));
}

void CloseAllFrom(int first, int keep) {
  const auto from = static_cast<unsigned>(first), kept = static_cast<unsigned>(keep);
  const bool closed = keep < first ? CloseRange(from, ~0u) == 0
                                   : (keep == first || CloseRange(from, kept - 1) == 0) &&
                                         CloseRange(kept + 1, ~0u) == 0;
  if (closed) return;
  // A kernel without close_range: every descriptor up to the limit.
  const long limit = sysconf(_SC_OPEN_MAX);
  for (long fd = first; fd < (limit > 0 ? limit : 65536); ++fd) {
    if (fd != keep) close(static_cast<int>(fd));
  }
}

}  // namespace

ProcessResult RunProgram(const std::vector<std::string>& args, const std::string& input,
                         bool capture) {
  ProcessResult result;
  if (args.empty()) {
    result.error_number = EINVAL;
    return result;
  }
  // The child reports a failed exec through this pipe; a successful exec closes it (O_CLOEXEC),
  // so the parent reads either an errno or end of file.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    result.error_number = errno;
    return result;
  }
  int feed[2];
  if (pipe2(feed, O_CLOEXEC) != 0) {
    result.error_number = errno;
    CloseQuietly(report[0]), CloseQuietly(report[1]);
    return result;
  }
  int answer[2] = {-1, -1};
  if (capture && pipe2(answer, O_CLOEXEC) != 0) {
    result.error_number = errno;
    CloseQuietly(report[0]), CloseQuietly(report[1]);
    CloseQuietly(feed[0]), CloseQuietly(feed[1]);
    return result;
  }
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) {
    result.error_number = errno;
    CloseQuietly(report[0]), CloseQuietly(report[1]);
    CloseQuietly(feed[0]), CloseQuietly(feed[1]);
    CloseQuietly(answer[0]), CloseQuietly(answer[1]);
    return result;
  }
  if (pid == 0) {
    // The caller may block the interrupt signals for a thread of its own; the program must not
    // inherit that.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nor a broken pipe ignored, as a server ignores it for its clients.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &plain, nullptr);
    dup2(feed[0], STDIN_FILENO);
    if (answer[1] >= 0) {
      dup2(answer[1], STDOUT_FILENO);
      dup2(answer[1], STDERR_FILENO);
    }
    // Nothing else of this process goes to the program, whether or not its opener asked for
    // close-on-exec; the report pipe closes itself at the exec.
    CloseAllFrom(3, report[1]);
    execvp(argv[0], argv.data());
    int err = errno;
    (void)!write(report[1], &err, sizeof err);
    _exit(127);
  }
  CloseQuietly(report[1]);
  CloseQuietly(feed[0]);
  CloseQuietly(answer[1]);

  // A program that ends without reading its input must not kill us with SIGPIPE.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old);
  std::size_t sent = 0;
  while (sent < input.size()) {
    ssize_t n = write(feed[1], input.data() + sent, input.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  CloseQuietly(feed[1]);
  sigaction(SIGPIPE, &old, nullptr);

  int child_errno = 0;
  ssize_t got;
  do {
    got = read(report[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  CloseQuietly(report[0]);
  if (answer[0] >= 0) {
    char buffer[4096];
    for (;;) {
      ssize_t n = read(answer[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      result.output.append(buffer, static_cast<std::size_t>(n));
    }
    CloseQuietly(answer[0]);
  }

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error_number = errno;
      return result;
    }
  }
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    result.error_number = child_errno;
    return result;
  }
  result.started = true;
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exit_status = 128 + WTERMSIG(status);
  }
  return result;
}

bool OnPath(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The <= lets an empty last entry count: "/bin:" yields "/bin" and then "", which is read as the
  // current folder.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string full = dir + "/" + name;
    struct stat st {};
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

}  // namespace tavir

namespace tavir {

std::string ProcessIdentity(int pid) {
  std::ifstream boot("/proc/sys/kernel/random/boot_id");
  std::string boot_id;
  std::getline(boot, boot_id);
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (boot_id.empty() || pid <= 0 || !std::getline(stat, line)) return "";
  // The name in parentheses may hold blanks and parentheses: the fields follow the last ')'.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // Field 22 of the line, the start time, is the 20th after the name.
  for (int i = 0; i < 20 && fields >> field; ++i) {
  }
  return fields ? boot_id + "/" + field : "";
}

std::string HostName() {
  char name[256] = {};
  // One byte short, so the zeroed array stays terminated even if a name is cut.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

bool SeveralProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors this process is allowed on, not those installed; a failed query gives
  // false.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  return CPU_COUNT(&set) > 1;
}

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace tavir
