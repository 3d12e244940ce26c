/*
 * Shares out independent calls by parity: the caller's thread takes the even indexes and a second
 * thread the odd ones, each holding back its exception until the join.
 */
#include "outside/base/split_work.h"

#include <exception>
#include <system_error>
#include <thread>

#include "outside/base/process.h"

namespace tavir {

void SplitOverTwoThreads(std::size_t count, const std::function<void(std::size_t)>& each) {
  // The second thread takes the odd items, so that both halves meet the same kinds of item.
  std::exception_ptr failed;
  auto every_other = [&each, &failed, count](std::size_t first) {
    try {
      for (std::size_t i = first; i < count; i += 2) each(i);
    } catch (...) {
      failed = std::current_exception();
    }
  };
  std::thread other;
  if (count > 1 && SeveralProcessors()) {
    try {
      other = std::thread(every_other, 1);
    } catch (const std::system_error&) {
    }
  }
  if (!other.joinable()) {
    for (std::size_t i = 0; i < count; ++i) each(i);
    return;
  }
  std::exception_ptr mine;
  try {
    for (std::size_t i = 0; i < count; i += 2) each(i);
  } catch (...) {
    mine = std::current_exception();
  }
  // The second thread uses `each` and `failed` by reference, so it must end before this frame
  // does, even when the caller's half threw.
  other.join();
  // When both halves fail, only the caller's exception comes out.
  if (mine) std::rethrow_exception(mine);
  if (failed) std::rethrow_exception(failed);
}

}  // namespace tavir
