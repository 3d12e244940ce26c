#include "outside/report/spilled_numbers.h"

namespace tavir::report {

SpilledNumbers::~SpilledNumbers() {
  if (file_ != nullptr) std::fclose(file_);
}

void SpilledNumbers::Append(std::int64_t value) {
  recent_.push_back(value);
  if (recent_.size() < kInMemory || no_file_) return;
  if (file_ == nullptr) file_ = std::tmpfile();
  if (file_ == nullptr ||
      std::fwrite(recent_.data(), sizeof(std::int64_t), recent_.size(), file_) != recent_.size()) {
    // From here on they stay in memory; the file's first `spilled_` numbers are still whole (a
    // write cut short leaves only bytes after them, which are never read).
    no_file_ = true;
    return;
  }
  spilled_ += recent_.size();
  recent_.clear();
}

bool SpilledNumbers::ForEach(const std::function<void(std::int64_t)>& f) {
  bool whole = true;
  if (file_ != nullptr && spilled_ > 0) {
    std::fflush(file_);
    std::rewind(file_);
    std::vector<std::int64_t> chunk(kInMemory);
    std::uint64_t left = spilled_;
    while (left > 0) {
      const std::size_t want = left < kInMemory ? static_cast<std::size_t>(left) : kInMemory;
      const std::size_t got = std::fread(chunk.data(), sizeof(std::int64_t), want, file_);
      for (std::size_t i = 0; i < got; ++i) f(chunk[i]);
      if (got != want) {
        whole = false;
        break;
      }
      left -= got;
    }
    std::fseek(file_, 0, SEEK_END);
  }
  for (std::int64_t v : recent_) f(v);
  return whole;
}

}  // namespace tavir::report
