#include "outside/base/huge_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tavir {

std::string WithHugePageTunable(std::string_view tunables) {
  constexpr std::string_view kName = "glibc.malloc.hugetlb";
  if (tunables.find(kName) != std::string_view::npos) return {};
  std::string out(tunables);
  if (!out.empty()) out += ':';
  out.append(kName).append("=1");
  return out;
}

bool HugePagesOnRequest(std::string_view setting) {
  // The kernel brackets the active choice, as in "always [madvise] never".
  return setting.find("[madvise]") != std::string_view::npos;
}

void RestartWithHugePageMalloc(char** argv) {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::stringstream setting;
  setting << in.rdbuf();
  if (!HugePagesOnRequest(setting.str())) return;
  const char* current = std::getenv("GLIBC_TUNABLES");
  const bool had = current != nullptr;
  const std::string before = had ? current : "";
  const std::string tunables = WithHugePageTunable(before);
  if (tunables.empty() || ::setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
  // Through the program's own path, not /proc/self/exe: the process takes its name from the file
  // it runs, so it stays `tavir` for ps and pgrep (through /proc/self/exe it would be `exe`).
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = '\0';
    ::execv(self, argv);
  }
  ::execv("/proc/self/exe", argv);
  // Not started again: the environment goes back as it was.
  if (had) {
    (void)::setenv("GLIBC_TUNABLES", before.c_str(), 1);
  } else {
    (void)::unsetenv("GLIBC_TUNABLES");
  }
}

}  // namespace tavir
