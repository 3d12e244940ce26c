// A test hook, not a feature: with the environment variable TAVIR_TEST_PAUSE_AFTER=N the run
// stops its own process (SIGSTOP) right after its N-th employee, inside the run transaction and
// holding the period lock; with TAVIR_TEST_PAUSE_AFTER=commit it stops right after the run's
// commit. A test waits for the stop, then kills or signals the process or starts a second run of
// the same period, and lets it go on with SIGCONT. With TAVIR_TEST_EMPLOYEE_DELAY_MS=N each
// employee takes N milliseconds more, so that a test can act on a run under way however fast the
// machine. Without the variables it does nothing.
#pragma once

namespace tavir {

namespace report {
class Report;
}

class TestPause {
 public:
  TestPause();  // reads the variable once
  // Counts one processed employee; when the count reaches the hook's N, waits until the pages
  // of `report` (when given) finished so far are written, so that the pause finds them in their
  // files whatever the page writer's pace, and stops the process.
  void AfterEmployee(report::Report* report);
  // Stops the process when the hook's value is "commit".
  void AfterCommit();

 private:
  bool after_commit_ = false;
  long pause_after_ = 0;
  long delay_ms_ = 0;
  long done_ = 0;
};

}  // namespace tavir
