// The trace log: one line of text per traced step, added as a row of the table RRU (or kept by
// the run's observer instead, when it keeps the trace). Callers test their switch (RUN:Debug for
// run-level lines, FRT:DEBUG for a concept's lines) before composing a line, so a run with both
// switches off composes nothing; the calculation methods give their lines as values
// (state/trace_lines.h) and the employee loop writes them here in the run's order.
#pragma once

#include <string>

#include "state/context.h"
#include "state/trace_lines.h"

namespace tavir {

// Adds one trace line (cut to 1500 characters). A failed add is ignored: tracing never changes
// what the run does.
void WriteTrace(App& app, const std::string& line);
// Adds the lines in their order (most often none: the switch was off).
inline void WriteTrace(App& app, const TraceLines& lines) {
  for (const std::string& line : lines) WriteTrace(app, line);
}

}  // namespace tavir
