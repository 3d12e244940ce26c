/*
 * Runs queued work in order on one thread, created at the first Start and kept until Stop. `busy_`
 * covers both queued and running work, and one condition variable wakes the worker as well as
 * those waiting.
 */
#include "outside/db/aside.h"

#include <system_error>
#include <utility>

namespace tavir {

bool Aside::Start(std::function<void()> work) {
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
      return false;
    }
  }
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
    busy_ = true;
  }
  changed_.notify_all();
  started_ = true;
  return true;
}

void Aside::Wait() {
  // Work that uses the connection arrives here on the worker itself, and would otherwise wait for
  // its own end.
  if (owner_.load(std::memory_order_relaxed) == std::this_thread::get_id()) return;
  if (!started_) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  started_ = false;
}

void Aside::Stop() {
  if (!thread_.joinable()) return;
  Wait();
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Aside::Loop() {
  owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stop_; });
    if (!busy_) return;
    std::function<void()> work = std::move(work_.front());
    work_.pop_front();
    // Released while the work runs, so that Start can queue more meanwhile.
    lock.unlock();
    work();
    lock.lock();
    busy_ = !work_.empty();
    if (!busy_) changed_.notify_all();
  }
}

}  // namespace tavir
