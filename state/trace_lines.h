// The trace a calculation writes, as values: the lines it would add to the trace log (RRU), in
// order, and the form each value takes in them. A calculation composes its lines only when its
// switch is on (RUN:Debug for the run's lines, FRT:DEBUG for a concept's), so a run with both
// switches off composes nothing; the caller that keeps the procedure's order writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavir {

using TraceLines = std::vector<std::string>;

// A real in the trace form: shortest decimal that reads back the same, fixed notation.
std::string TraceReal(double value);
// A whole number: decimal digits, "-" when negative.
std::string TraceInt(std::int64_t value);
// A day number as "dd.mm.yyyy"; nothing for 0 or less. Reals holding days are truncated.
std::string TraceDate(double day);

}  // namespace tavir
