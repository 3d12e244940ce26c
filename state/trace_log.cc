/*
 * Hands a line to the capture alone, or else to the observer and, unless it keeps the trace or
 * writes are withheld, to RRU.
 */
#include "state/trace_log.h"

#include "outside/base/text.h"

namespace tavir {

void WriteTrace(App& app, const std::string& line) {
  if (app.capture) {
    app.capture->Trace(line);
    return;
  }
  if (app.observer) {
    app.observer->TraceLine(Cut(line, 1500));
    if (app.observer->KeepsTrace()) return;
  }
  if (app.writes_withheld) return;
  auto& rru = app.t.RRU;
  rru.Clear();
  rru.rec.LINEA = Cut(line, 1500);
  (void)rru.Add();
}

}  // namespace tavir
