// Numbered files written straight to the names they are delivered under, before it is known that
// they will be delivered: a report's page images go to the metafile export's names as they are
// finished, instead of being copied there once the run has ended. A file is written only where
// no file of its name exists, so nothing that was there before is touched; the files written are
// removed again unless they are kept. The numbers written are kept as runs (number_runs.h), not
// one name per file. Safe to use from several threads.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "outside/base/number_runs.h"

namespace tavir {

class PlacedFiles {
 public:
  // name_of(n): the delivered name of file number n (1, 2, ...).
  explicit PlacedFiles(std::function<std::string(int)> name_of);
  // Removes the files written, unless they were kept.
  ~PlacedFiles();
  PlacedFiles(const PlacedFiles&) = delete;
  PlacedFiles& operator=(const PlacedFiles&) = delete;

  // Writes file number n with `bytes` as a new file under its delivered name; that name, or ""
  // when it was not written: a file of that name exists, it cannot be written whole (nothing of
  // it stays), or the files were already kept or removed.
  std::string Write(int n, std::string_view bytes);
  // The files written stay where they are; no more are written.
  void Keep();
  // Removes the files written, unless they were kept; no more are written.
  void RemoveAll();
  // Whether file number n was written and is still there (kept, or not removed yet).
  bool Holds(int n) const;
  // The delivered name of file number n.
  std::string NameOf(int n) const { return name_of_(n); }

 private:
  std::function<std::string(int)> name_of_;
  mutable std::mutex mutex_;
  NumberRuns written_;
  bool closed_ = false;
  bool kept_ = false;
};

}  // namespace tavir
