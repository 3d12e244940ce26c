// Work that has a database connection to itself on a thread of its own (Database::StartAside):
// one thread for all the connection's work, kept until the connection closes; work handed over
// runs in the order it came. A connection has no mutex: every other use of it, by the connection
// or its cursors, first waits here until all the work handed over has ended; the work's own uses
// go straight on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tavir {

class Aside {
 public:
  Aside() = default;
  ~Aside() { Stop(); }
  Aside(const Aside&) = delete;
  Aside& operator=(const Aside&) = delete;

  // Hands `work` to the thread, after the work handed over before it; false when no thread can be
  // had.
  bool Start(std::function<void()> work);
  // Waits for all the work handed over to end; at once on the thread itself.
  void Wait();
  // Whether work was handed over and not waited for, so that the connection may be in use aside.
  // For the threads that hand work over.
  bool started() const { return started_; }
  // Waits, then ends the thread.
  void Stop();

 private:
  void Loop();

  std::thread thread_;
  std::atomic<std::thread::id> owner_{};  // the thread, once it runs
  bool started_ = false;  // work handed over and not waited for (the other threads' own)
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> work_;  // handed over, not begun
  bool busy_ = false;                       // work handed over has not ended
  bool stop_ = false;
};

}  // namespace tavir
