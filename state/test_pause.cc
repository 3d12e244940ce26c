/*
 * Reads its switches from the environment once, at construction; after that AfterEmployee and
 * AfterCommit act on the stored values alone, and return without delay or stop when none is set.
 */
#include "state/test_pause.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "outside/report/report.h"

namespace tavir {

TestPause::TestPause() {
  const char* value = std::getenv("TAVIR_TEST_PAUSE_AFTER");
  after_commit_ = value != nullptr && std::strcmp(value, "commit") == 0;
  pause_after_ = value != nullptr && !after_commit_ ? std::atol(value) : 0L;
  const char* delay = std::getenv("TAVIR_TEST_EMPLOYEE_DELAY_MS");
  delay_ms_ = delay != nullptr ? std::atol(delay) : 0L;
}

void TestPause::AfterCommit() {
  if (after_commit_) std::raise(SIGSTOP);
}

void TestPause::AfterEmployee(report::Report* report) {
  if (delay_ms_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms_));
  // Equality stops the process once: with N = 3, employees 1, 2 and 4 onward pass.
  if (pause_after_ <= 0 || ++done_ != pause_after_) return;
  if (report != nullptr) report->WaitForPages();
  std::raise(SIGSTOP);
}

}  // namespace tavir
