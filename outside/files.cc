/*
 * File helpers that use error codes in place of filesystem exceptions and tell the caller of a
 * failure, if at all, by an empty or false result.
 */
#include "outside/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tavir {

std::string MakePrivateTempDir(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = base + "/" + (prefix.empty() ? "tavir" : prefix) + "-XXXXXX";
  // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer ending in a
  // null.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkdtemp creates the folder with mode 0700, so nobody else can read the report's pages.
  if (mkdtemp(buf.data()) == nullptr) return "";
  return std::string(buf.data());
}

void RemoveTree(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::optional<std::uintmax_t> FileSize(const std::string& path) {
  // Opening the file tests that it can be read, which file_size alone would not show.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  return size;
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  // When both paths name one file there is nothing to copy, and copy_file would report an error. A
  // target that does not exist yet also gives false here, and the copy goes ahead.
  if (std::filesystem::equivalent(from, to, ec)) return true;
  ec.clear();
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

}  // namespace tavir
