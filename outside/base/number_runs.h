// A set of whole numbers kept as runs of consecutive numbers (first, last): the numbered files a
// report writes, which come one after another, take a few runs however many there are, where a
// list of them would grow with every page.
#pragma once

#include <cstdint>
#include <vector>

namespace tavir {

class NumberRuns {
 public:
  // Adds n; cheapest when each number added is the largest so far.
  void Add(std::int64_t n);
  bool Contains(std::int64_t n) const;
  // How many numbers the set holds.
  std::int64_t Count() const { return count_; }
  bool empty() const { return count_ == 0; }
  void Clear();
  // Calls f(n) for every number, smallest first.
  template <class F>
  void ForEach(F f) const {
    for (const Run& r : runs_) {
      for (std::int64_t n = r.first; n <= r.last; ++n) f(n);
    }
  }

 private:
  struct Run {
    std::int64_t first, last;
  };
  std::vector<Run> runs_;  // ascending, apart by at least one missing number
  std::int64_t count_ = 0;
};

}  // namespace tavir
