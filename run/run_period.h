// One retroactive run of a payroll period, as both the command line and the web page start it:
// the payroll-type parameter row and the payroll row positioned, the period globals set, the run
// itself, and the summary that closes it.
#pragma once

#include <string>

#include "outside/base/number_style.h"
#include "run/tavir.h"
#include "state/context.h"

namespace tavir {

struct PeriodRequest {
  std::string tipo, clase, ano, mes, prd;
  std::string empresa, usuario;
};

// Positions the PRT and NOM buffers and sets GLO:TIPO_NOM .. GLO:PRD. False, with a message in
// `error`, when the payroll type and class have no parameter row.
bool PositionPeriod(App& app, const PeriodRequest& request, std::string& error);

// The summary that closes a completed run, in lines: employees read, processed, printed and left
// out, the report's lines and Total General, the accumulation novelties the report does not
// print, and the novelties written with their value and hours; figures in `style`.
std::string ClosingSummary(const App& app, const NumberStyle& style = ReportStyle());

}  // namespace tavir
