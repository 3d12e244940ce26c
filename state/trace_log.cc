/*
 * Sends each trace line to one place, the capture or the table RRU, and formats the values that
 * callers join into it.
 */
#include "state/trace_log.h"

#include "outside/base/dates.h"
#include "outside/base/decimal.h"
#include "outside/base/text.h"

namespace tavir {

void WriteTrace(App& app, const std::string& line) {
  // Tested before writes_withheld, so a capture still gets its lines while writes are withheld.
  if (app.trace_capture) {
    app.trace_capture->push_back(Cut(line, 1500));
    return;
  }
  if (app.writes_withheld) return;
  auto& rru = app.t.RRU;
  rru.Clear();
  rru.rec.LINEA = Cut(line, 1500);
  (void)rru.Add();
}

std::string TraceReal(double value) { return FormatNumber(value); }

std::string TraceInt(std::int64_t value) { return FormatWhole(value); }

std::string TraceDate(double day) { return FormatDate(TruncateToInt(day)); }

}  // namespace tavir
