// Vacation date checks: the employee's vacations (VAC, or the vacation history HVA) that touch
// the retro window replace the window in force by their span, and may move the salary-change date
// forward to the span's first day. The caller reads the rows (the statement VacationFilter shows,
// taken rows from VAC with ESTADO >= 1 or every HVA row, by year) and hands them over in order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "state/run_records.h"
#include "state/trace_lines.h"

namespace tavir {

// One vacation: leave date (VAC:F_Sal, HVA:F_Sal_R) and return date (F_Reg, F_Reg_R), the first
// working day after it.
struct VacationRow {
  std::int32_t leave = 0;
  std::int32_t back = 0;
};

// The employee's vacation statement as the run shows it (LOC:FILTER), and its trace line.
struct VacationQuery {
  std::string filter;
  TraceLines trace;
};
VacationQuery VacationFilter(bool history, std::string_view empleado, bool debug);

struct VacationInput {
  bool history = false;                   // the rows are HVA's (their own trace lines)
  std::int32_t FINIRTR = 0, FFINRTR = 0;  // the retro window
  std::string_view VERFSALR, VALFVAC;     // FRT
  double FchIni = 0, FchFin = 0;          // the window in force
  std::int32_t cambio = 0;                // GLO:W_F_CAMBIO, the salary change
  // The span of the last vacation found (for this or an earlier concept), which the history's
  // trace shows when no row of this one qualifies.
  double FchSalVac = 0, FchRegVac = 0;
  bool debug = false;
};

struct VacationSpan {
  double fvac = 0;                      // 1 when a vacation touches the window
  double MinSalVac = 999999;            // the earliest leave among them
  double FchSalVac = 0, FchRegVac = 0;  // the span: earliest leave, last return
  // Whether a row gave the span's leave (a row that qualifies always gives its return); otherwise
  // FchSalVac is the one it was given (of the concept or the employee before).
  bool leave_found = false;
  double FchIni = 0, FchFin = 0;        // the window in force afterwards
  std::int32_t cambio = 0;              // the salary change afterwards
  TraceLines trace;
};

// VerificarVAC and VerificarHVA, a row at a time, so that the caller writes each row's trace
// lines before it reads the next: the span of the vacations that touch the window. A return on
// the window's first day counts (the return date is a vacation day for the check); with
// Frt:VerFSalR S a vacation that left before the window does not. With a span the window becomes
// the span (up to the day before the last return), and with Frt:ValFVac S a change before the
// span moves to the span's first day.
class VacationScan {
 public:
  explicit VacationScan(const VacationInput& in);
  void Add(const VacationRow& row);
  // The trace lines since the last call (or the start), taken.
  TraceLines TakeTrace();
  // The span once every row was added, with the trace lines not taken yet.
  VacationSpan Finish();

 private:
  VacationInput in_;
  VacationSpan span_;
};

// The same for rows at hand.
VacationSpan VerificarVacaciones(const VacationInput& in, std::span<const VacationRow> rows);

}  // namespace tavir
