/*
 * Writes numbered files and takes them back unless kept; one mutex covers the numbers and both
 * flags, so a write and a removal cannot interleave.
 */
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
  written_.Add(n);
  return name;
}

void PlacedFiles::Keep() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  kept_ = true;
}

void PlacedFiles::RemoveAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  if (kept_) return;
  // Names are made afresh from the numbers, so name_of_ must give the same name as at the writing,
  // or the file would stay behind.
  written_.ForEach([this](std::int64_t n) { ::unlink(name_of_(static_cast<int>(n)).c_str()); });
  written_.Clear();
}

bool PlacedFiles::Holds(int n) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_.Contains(n);
}

}  // namespace tavir
