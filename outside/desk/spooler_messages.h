// The print spooler's common complaints said in Spanish, with what to do about them, and the
// spooler's own words kept after them; and the check of a printer before a run prints to it.
#pragma once

#include <string>

#include "outside/base/status.h"

namespace tavir {

// What `lp` said (its output, on one line) for a job to `printer` (empty: the default printer),
// as the clerk reads it: "no hay una impresora Oficina en el servidor de impresión: revise el
// nombre (lpstat -e lista las impresoras) (lp: The printer or class does not exist.)". Words it
// does not know come back as they are.
std::string SpoolerSaid(const std::string& said, const std::string& printer);

// Whether the print server has `printer` (empty: a default printer), asked before a run prints
// to it. A failure saying why (no such printer, with the ones there are; no default printer; no
// print server; no spooler) and what to do.
Status CheckPrinter(const std::string& printer);

}  // namespace tavir
