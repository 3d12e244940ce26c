/*
 * Creates a temporary folder with a small mark file that ties it to one process, and sweeps the
 * temp directory for marked folders whose process is gone. Both halves share MarkOf: the sweep
 * rebuilds the text from the number found in the mark and compares it whole, so a change of format
 * makes older marks count as left behind.
 */
#include "serve/server_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "outside/base/files.h"
#include "outside/base/process.h"

namespace tavir {
namespace {

constexpr const char* kPrefix = "tavir-serve";
constexpr const char* kMark = ".tavir-serve";
constexpr std::uintmax_t kMarkLimit = 4096;

// An unset or empty TMPDIR falls back to /tmp. One trailing slash is dropped, so "/var/tmp/" gives
// "/var/tmp", while "/" alone stays.
std::string TempBase() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

// The mark's text: "tavir serve PID IDENTITY".
std::string MarkOf(int pid) {
  return "tavir serve " + std::to_string(pid) + " " + ProcessIdentity(pid) + "\n";
}

// Whether the folder is a server's of this user that no longer runs.
bool LeftBehind(const std::filesystem::path& dir) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link with a fitting name is refused.
  if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    return false;
  }
  const std::string mark_path = (dir / kMark).string();
  struct stat mark_info {};
  if (::lstat(mark_path.c_str(), &mark_info) != 0 || !S_ISREG(mark_info.st_mode) ||
      mark_info.st_uid != ::getuid()) {
    return false;
  }
  const std::optional<std::string> mark = ReadWholeFile(mark_path, kMarkLimit);
  constexpr std::string_view kHead = "tavir serve ";
  if (!mark || !mark->starts_with(kHead)) return false;
  // In "tavir serve 4211 x" the head takes 12 characters and the blank is found at 16, leaving
  // "4211".
  const std::size_t blank = mark->find(' ', kHead.size());
  if (blank == std::string::npos) return false;
  const std::string digits = mark->substr(kHead.size(), blank - kHead.size());
  // Nine digits at most keep stoi within int, so it cannot throw here.
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const int pid = std::stoi(digits);
  // Still running when a process of that number has the same identity as when it wrote it.
  return MarkOf(pid) != *mark;
}

}  // namespace

std::string MakeServerFolder() {
  const std::string folder = MakePrivateTempDir(kPrefix);
  if (folder.empty()) return "";
  // A folder without its mark would be passed over by every later sweep, so it is removed at once.
  if (!WriteNewFile(folder + "/" + kMark, MarkOf(static_cast<int>(::getpid())))) {
    RemoveTree(folder);
    return "";
  }
  return folder;
}

int RemoveLeftServerFolders() {
  int removed = 0;
  std::error_code ec;
  const std::string prefix = std::string(kPrefix) + "-";
  // A directory that cannot be opened or read on ends the loop through `ec`; the count so far is
  // still returned.
  for (auto it = std::filesystem::directory_iterator(TempBase(), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) && name.size() == prefix.size() + 6 && LeftBehind(it->path())) {
      RemoveTree(it->path().string());
      ++removed;
    }
  }
  return removed;
}

}  // namespace tavir
