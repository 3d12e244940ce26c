// One retroactive run of a payroll period, as both the command line and the web page start it:
// the payroll-type parameter row and the payroll row positioned, the period globals set, the run
// itself, and the summary that closes it.
#pragma once

#include <string>

#include "outside/base/number_style.h"
#include "run/tavir.h"
#include "state/context.h"
#include "state/payroll_period.h"

namespace tavir {

// A period to run, with who runs it (GLO:EMPRESA, GLO:USUARIO).
struct PeriodRequest : PayrollPeriod {
  std::string empresa, usuario;
};

// Positions the PRT and NOM buffers and sets GLO:TIPO_NOM .. GLO:PRD. A failure's text is the
// message to say: the payroll type and class have no parameter row (its table is then empty), or
// the database refused the read of PRT or NOM (its table names it; said as a stopped run says a
// refusal, in lines).
[[nodiscard]] Status PositionPeriod(App& app, const PeriodRequest& request);
// The exit status of a period that PositionPeriod could not position: 1 without a parameter row,
// 3 when a read was refused.
int PositionFailureStatus(const Status& failure);

// The summary that closes a completed run, in lines: employees read, processed, printed and left
// out, the report's lines and Total General, the accumulation novelties the report does not
// print, and the novelties written with their value and hours; figures in `style`.
std::string ClosingSummary(const App& app, const NumberStyle& style = ReportStyle());

}  // namespace tavir
