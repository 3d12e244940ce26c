// What a run reports as it goes, to whoever watches it besides its own outputs (an explanation,
// a test): each trace line, each novelty added, each printed line and each concept's formula, in
// the order the run makes them. Every notice is optional; a watcher overrides those it wants.
#pragma once

#include <string>

#include "outside/db/records.h"
#include "state/formula_used.h"

namespace tavir {

struct RunState;

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // True when the watcher keeps the trace instead of the trace log: the run then writes no RRU
  // row (an explanation writes nothing, not even there).
  virtual bool KeepsTrace() const { return false; }
  // A trace line, cut to the trace log's width.
  virtual void TraceLine(const std::string& /*line*/) {}
  // A novelty the run added (or, on a database that cannot be written, would have added).
  virtual void NoveltyAdded(const NvnRecord& /*novelty*/) {}
  // A detail line printed for the RTR buffer of `rs`, of employee `empleado`.
  virtual void LinePrinted(const std::string& /*empleado*/, const RunState& /*rs*/) {}
  // The type code's formula as the run used it for the concept in hand.
  virtual void FormulaApplied(const FormulaUsed& /*formula*/) {}
};

}  // namespace tavir
