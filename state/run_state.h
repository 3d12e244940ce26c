// The state of one retroactive run: per-concept parameters (FRT), the concept list and the
// report row (RTR), the run's texts and novelty fields (LOC), the period dates (RPT), the run
// parameters and progress (RUN), the work variables and the accumulation fields of the next
// novelty. Created with its starting values at the run's entry and released at its end. The
// routines that keep the procedure's order of reads and writes (the entry, the employee loop,
// the report, the novelty writer) read and write it; the calculation methods (methods/) take
// their values from it and give their results back as values.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "outside/base/page_file_list.h"
#include "outside/base/status.h"
#include "outside/base/text.h"
#include "outside/db/records.h"
#include "state/concept_params.h"
#include "state/run_records.h"

namespace tavir {

namespace report {
class Report;
}
class ProgressDisplay;
class LinesCsv;
struct RunState;

// Threads of the run besides its own, while it has them (the workers of its employees): the run's
// thread hands them work that need not be done in its turn.
class SideWork {
 public:
  virtual ~SideWork() = default;
  // Runs `task` soon on another thread; `task` must not throw.
  virtual void Post(std::function<void()> task) = 0;
};

// Keeps each printed detail line besides the report (the run journal), and each novelty added.
class PrintedLineKeeper {
 public:
  virtual ~PrintedLineKeeper() = default;
  // The line the report prints for the RTR buffer now, of that employee.
  virtual void Keep(const std::string& empleado, const RunState& rs) = 0;
  // A novelty added to NVN.
  virtual void KeepNovelty(const NvnRecord& /*novelty*/) {}
  // From now on the keeper may hand work to `side` (compressing its blocks); told null, it first
  // waits until that work has ended.
  virtual void WorkAside(SideWork* /*side*/) {}
  // The block of employees ends: what was handed aside joins the block's rows, in its order.
  virtual void BlockEnds() {}
};

struct RunState {
  FrtRecord FRT;
  std::vector<RtrRecord> RTR_LIST;  // ascending by concept, fetched by position 1..n
  // The parameters of each concept of the list, in its order, resolved once per run (made as the
  // first employee's concepts need them).
  std::vector<ResolvedConceptParams> RTR_PARAMS;
  RtrRecord RTR;                    // the buffer
  LocRecord LOC;
  RptRecord RPT;
  RunRecord RUN;
  WorkVars W;
  std::string NvAnoAcu = Fixed("", 4), NvMesAcu = Fixed("", 2), NvPerAcu = Fixed("", 2);
  PageFileList PreviewImageQueue;  // page image files, in page order

  // Output handles, owned by the entry for the run's lifetime.
  report::Report* report = nullptr;
  ProgressDisplay* progress = nullptr;
  LinesCsv* lines = nullptr;                // the detail-line export, when asked for
  PrintedLineKeeper* kept_lines = nullptr;  // the journal of the printed lines, when kept

  // Where the run is, for the line that follows a stop message: the employee and the concept in
  // hand, blank outside them.
  std::string at_employee, at_concept;
  // Novelties whose add the database refused; a run with any does not complete. The fault of the
  // first refusal says why (a full disk, a lost connection), when the database tells.
  std::int32_t failed_novelties = 0;
  Fault failed_novelty_fault = Fault::kOther;

  // Adds a row to the concept list at its place in ascending concept order (after equal codes).
  void AddConcept(const RtrRecord& row);
};

}  // namespace tavir
