// Internal to the report engine (outside/report/).
// A sequence of numbers that grows with the report (the PDF's object positions and page objects)
// read back once, in order, at its end. The first few thousand stay in memory; past them they go
// to a temporary file of their own, unnamed and gone when closed, so that a report of any length
// takes the same room. Where no temporary file can be had they stay in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace tavir::report {

class SpilledNumbers {
 public:
  SpilledNumbers() = default;
  ~SpilledNumbers();
  SpilledNumbers(const SpilledNumbers&) = delete;
  SpilledNumbers& operator=(const SpilledNumbers&) = delete;

  void Append(std::int64_t value);
  std::uint64_t size() const { return spilled_ + static_cast<std::uint64_t>(recent_.size()); }
  // Calls f with every number, first to last. False when the temporary file could not be read
  // back whole (f has then seen only part of them).
  bool ForEach(const std::function<void(std::int64_t)>& f);

 private:
  static constexpr std::size_t kInMemory = 8192;
  std::vector<std::int64_t> recent_;  // the numbers after those in the file
  std::FILE* file_ = nullptr;
  std::uint64_t spilled_ = 0;  // numbers in the file
  bool no_file_ = false;       // a temporary file could not be had or written
};

}  // namespace tavir::report
