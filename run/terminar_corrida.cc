#include "run/terminar_corrida.h"

namespace tavir {

// The tables are reached through one connection that the command opened; opening them for the
// run means the connection is in use, and closing them gives it back.
void AbrirTablas(RunState& rs, App&) { rs.RUN.TablesOpen = 1; }

void TerminarCorrida(RunState& rs, App& app) {
  if (rs.RUN.TablesOpen == 1) rs.RUN.TablesOpen = 0;
  app.GLOBALRESPONSE = rs.RUN.Status;
}

}  // namespace tavir
