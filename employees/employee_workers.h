// The employees of a block worked on several threads at once, their outcomes given in the
// employees' order. Each worker thread has an application and a run state of its own (copies of
// the run's at its first employee) and reads only the block's rows already at hand
// (EmployeeReads::Held): it works whole employees, keeping what their steps give (trace lines,
// novelty rows, detail lines with their report fields and export row made) instead of giving it
// (state/employee_capture.h). The run's own thread then takes the employees in order and gives
// what each one's worker kept, as if it had worked the employee itself: the novelties are
// numbered, the report placed, the rows queued, the progress counted in the same order and at
// the same steps. The workers run ahead of the run's own thread by a bounded window of employees
// (each one's outcome in a slot that the employee a window later uses again), so that what they
// keep stays the same size whatever the block or the payroll.
//
// An employee that a worker cannot work from what is at hand (a read whose rows are not there: the
// first employee to make it, a refused block statement, an answer only the database gives), whose
// steps stop (a refusal, a sum that overflows), or whose outcome depends on the employee before
// it (the vacation span its trace shows or its window takes, from the employee before) is worked
// on the run's own thread in its turn, as the run always worked it: a stop is then met where and
// as it always was. What that employee reads becomes at hand for the others of the block.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "outside/db/records.h"
#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

class EmployeeWorkers {
 public:
  // The workers of a run, as many as its options ask (0: one per processor the process may use);
  // null when its employees are worked on its own thread: one thread asked for or at hand, reads
  // statement by statement, a watcher of the run (an explanation). Must be made when the run's
  // state and parameters are those of its first employee; `rs` and `app` outlive it.
  static std::unique_ptr<EmployeeWorkers> For(RunState& rs, App& app);
  ~EmployeeWorkers();
  EmployeeWorkers(const EmployeeWorkers&) = delete;
  EmployeeWorkers& operator=(const EmployeeWorkers&) = delete;

  // The workers start on the block's employees, from the rows at hand now (after StartBlock).
  // `block` stays as it is until Finish.
  void Start(const std::vector<EmpRecord>& block);
  // Employee `i` of the block, in the EMP buffer, worked: what its worker kept is given, or the
  // employee is worked here (ProcesarEmpleado). Throws as ProcesarEmpleado does.
  void Work(std::size_t i);
  // Waits until no worker uses the block.
  void Finish();
  // The workers' threads for work that need not be done in the run's turn: ahead of employees.
  SideWork& Side();

  struct Pool;  // employee_workers.cc

 private:
  explicit EmployeeWorkers(std::unique_ptr<Pool> pool);
  std::unique_ptr<Pool> pool_;
};

}  // namespace tavir
