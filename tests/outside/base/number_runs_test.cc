#include "outside/base/number_runs.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace tavir {
namespace {

// Numbers added in any order make the same set as std::set, however the runs meet, split or join.
TEST(NumberRuns, HoldsWhatWasAddedInAnyOrder) {
  const std::vector<std::vector<std::int64_t>> kCases = {
      {},
      {1, 2, 3, 4},
      {5, 3, 4},
      {1, 3, 5, 2, 4},
      {10, 1, 10, 2, 9, 3},
      {7, 7, 7},
      {-2, 0, -1, 100, 50, 51, 49, 99},
  };
  for (const auto& adds : kCases) {
    NumberRuns runs;
    std::set<std::int64_t> expected;
    for (std::int64_t n : adds) {
      runs.Add(n);
      expected.insert(n);
    }
    EXPECT_EQ(runs.Count(), static_cast<std::int64_t>(expected.size()));
    for (std::int64_t n = -5; n <= 105; ++n) {
      EXPECT_EQ(runs.Contains(n), expected.count(n) == 1) << n;
    }
    std::vector<std::int64_t> seen;
    runs.ForEach([&seen](std::int64_t n) { seen.push_back(n); });
    EXPECT_EQ(seen, std::vector<std::int64_t>(expected.begin(), expected.end()));
  }
}

}  // namespace
}  // namespace tavir
