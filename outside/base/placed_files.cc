#include "outside/base/placed_files.h"

#include <unistd.h>

#include <utility>

#include "outside/base/files.h"

namespace tavir {

PlacedFiles::PlacedFiles(std::function<std::string(int)> name_of) : name_of_(std::move(name_of)) {}

PlacedFiles::~PlacedFiles() { RemoveAll(); }

std::string PlacedFiles::Write(int n, std::string_view bytes) {
  std::string name = name_of_(n);
  // Held while the file is written: a removal waits for it, and then takes it too.
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_ || !WriteNewFile(name, bytes)) return "";
  written_.push_back(name);
  return name;
}

void PlacedFiles::Keep() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  written_.clear();
}

void PlacedFiles::RemoveAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  for (const std::string& name : written_) ::unlink(name.c_str());
  written_.clear();
}

}  // namespace tavir
