/*
 * Checks that the function is called once for each index and that an exception it throws reaches
 * the caller. The counters are atomic because two threads may call the function at the same time.
 */
#include "outside/base/split_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace tavir {
namespace {

TEST(SplitOverTwoThreads, CallsEveryItemOnce) {
  for (std::size_t count : {0u, 1u, 2u, 1001u}) {
    std::vector<std::atomic<int>> calls(count);
    SplitOverTwoThreads(count, [&](std::size_t i) { ++calls[i]; });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i], 1) << count << " items, item " << i;
  }
}

TEST(SplitOverTwoThreads, AFailureComesOutOnceBothThreadsHaveEnded) {
  std::atomic<int> calls{0};
  EXPECT_THROW(SplitOverTwoThreads(100,
                                   [&](std::size_t i) {
                                     ++calls;
                                     if (i == 51) throw std::runtime_error("item 51");
                                   }),
               std::runtime_error);
  // If the threads take alternate items, the one that fails has done 1, 3 and so on to 51, which
  // is 26 calls.
  EXPECT_GE(calls, 52 / 2);
}

}  // namespace
}  // namespace tavir
