/*
 * Keeps the runs sorted and apart, finding places by binary search on each run's last number; a
 * new number widens a run, joins two or starts its own, and is counted once.
 */
#include "outside/base/number_runs.h"

#include <algorithm>

namespace tavir {

void NumberRuns::Add(std::int64_t n) {
  if (!runs_.empty() && n > runs_.back().last) {
    if (n == runs_.back().last + 1) {
      runs_.back().last = n;
    } else {
      runs_.push_back({n, n});
    }
    ++count_;
    return;
  }
  if (runs_.empty()) {
    runs_.push_back({n, n});
    ++count_;
    return;
  }
  // The first run that ends at n - 1 or later.
  auto at = std::lower_bound(runs_.begin(), runs_.end(), n - 1,
                             [](const Run& r, std::int64_t v) { return r.last < v; });
  if (at != runs_.end() && at->first <= n && n <= at->last) return;  // held already
  ++count_;
  // With runs {1,3} and {5,9}, adding 4 stretches the first to 4, takes in 5 to 9 and erases the
  // second, leaving {1,9}; otherwise two touching runs would stay.
  if (at != runs_.end() && at->last == n - 1) {
    at->last = n;
    auto next = at + 1;
    if (next != runs_.end() && next->first == n + 1) {
      at->last = next->last;
      runs_.erase(next);
    }
    return;
  }
  if (at != runs_.end() && at->first == n + 1) {
    at->first = n;
    return;
  }
  runs_.insert(at, {n, n});
}

bool NumberRuns::Contains(std::int64_t n) const {
  auto at = std::lower_bound(runs_.begin(), runs_.end(), n,
                             [](const Run& r, std::int64_t v) { return r.last < v; });
  return at != runs_.end() && at->first <= n;
}

void NumberRuns::Clear() {
  runs_.clear();
  count_ = 0;
}

}  // namespace tavir
