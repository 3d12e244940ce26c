/*
 * Ties temporary folders and environment changes to object lifetime, and reads and writes files in
 * binary mode so their bytes stay unchanged.
 */
#include "support/scratch.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "outside/base/files.h"

namespace tavir::testing {

ScratchDir::ScratchDir() : path_(MakePrivateTempDir("tavir-test")) {
  if (path_.empty()) throw std::runtime_error("cannot create a scratch folder");
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // The old value is copied before setenv or unsetenv can invalidate the pointer.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  // An empty old_ means the variable was not set, so it is unset again; one set to "" comes back
  // as "".
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace tavir::testing
