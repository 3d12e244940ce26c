/*
 * Turns reals, whole numbers and day numbers into trace text, each through one shared formatter of
 * the base layer.
 */
#include "state/trace_lines.h"

#include "outside/base/dates.h"
#include "outside/base/decimal.h"

namespace tavir {

std::string TraceReal(double value) { return FormatNumber(value); }

std::string TraceInt(std::int64_t value) { return FormatWhole(value); }

std::string TraceDate(double day) { return FormatDate(TruncateToInt(day)); }

}  // namespace tavir
