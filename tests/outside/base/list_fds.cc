// A child program for the tests: prints the numbers of its open descriptors, blank-separated
// and in order, leaving out the one it reads its own list through.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

int main() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return 1;
  const int own = dirfd(dir);
  std::set<int> fds;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const int fd = std::atoi(name.c_str());
    if (fd != own) fds.insert(fd);
  }
  closedir(dir);
  std::string out;
  for (int fd : fds) out += (out.empty() ? "" : " ") + std::to_string(fd);
  std::printf("%s\n", out.c_str());
  return 0;
}
