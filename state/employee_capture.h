// What a worker thread keeps of one employee's steps instead of giving it: the trace lines, the
// novelties and the printed lines, with the points where the steps count for the progress display,
// in the order the steps make them. The run's own thread then gives them in the employees' order
// (employees/employee_workers.h), so that the run's outputs come as when one thread works them.
// Only a worker's application has one (App::capture).
#pragma once

#include <string>

namespace tavir {

struct App;
struct RunState;

class EmployeeCapture {
 public:
  virtual ~EmployeeCapture() = default;
  // A step counted for the progress display (YieldStep).
  virtual void Step() = 0;
  // The employee's salary change counts: it is processed.
  virtual void Processed() = 0;
  // A trace line (WriteTrace).
  virtual void Trace(const std::string& line) = 0;
  // The novelty in the NVN buffer (WriteNovelty).
  virtual void Novelty(const RunState& rs, const App& app) = 0;
  // The detail line of the RTR buffer (PrintDetailLine).
  virtual void Line(const RunState& rs, const App& app) = 0;
  // The employee's vacations scanned: `shown` when the trace showed the vacation span (the
  // vacation history traced), `applied` when the span became the window, and whether the rows
  // gave the span's leave and its return. What they did not give comes from the concept or the
  // employee before: the one thing of an employee's outcome that may.
  virtual void VacationSpan(bool shown, bool applied, bool leave_found, bool back_found) = 0;
};

}  // namespace tavir
