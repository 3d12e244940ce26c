// The trace log: one line of text per traced step, added as a row of the table RRU. Callers test
// their switch (RUN:Debug for run-level lines, FRT:DEBUG for a concept's lines) before composing a
// line, so a run with both switches off composes nothing. A line is its labels and values joined
// with nothing between them; the helpers below give each value its trace form.
#pragma once

#include <cstdint>
#include <string>

#include "state/context.h"

namespace tavir {

// Adds one trace line (cut to 1500 characters), or keeps it in the application's trace capture
// when one is set. A failed add is ignored: tracing never changes what the run does.
void WriteTrace(App& app, const std::string& line);

// A real in the trace form: shortest decimal that reads back the same, fixed notation.
std::string TraceReal(double value);
// A whole number: decimal digits, "-" when negative.
std::string TraceInt(std::int64_t value);
// A day number as "dd.mm.yyyy"; nothing for 0 or less. Reals holding days are truncated.
std::string TraceDate(double day);

}  // namespace tavir
