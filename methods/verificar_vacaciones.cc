/*
 * Narrows an employee's vacation rows to one span and puts that span in place of the window in
 * force. VacationScan copies its input's starting values into the span, Consider tests each row
 * against the retro window and updates the span, and Finish applies the result through ApplySpan.
 * Row order matters, because the return kept is that of the last qualifying row. Finish comes last
 * and once, since it moves the span out.
 */
#include "methods/verificar_vacaciones.h"

#include "outside/base/decimal.h"
#include "outside/db/sql_statement.h"
#include "state/trace_labels.h"

namespace tavir {
namespace {

void Consider(const VacationInput& in, const VacationRow& row, VacationSpan& s) {
  if (in.history && in.debug) {
    s.trace.push_back(trace::kHvaFRegR + TraceDate(row.back) + trace::kFrtFIniRtr +
                      TraceDate(in.FINIRTR) + trace::kHvaFSalR + TraceDate(row.leave) +
                      trace::kFrtFFinRtr + TraceDate(in.FFINRTR));
  }
  // The return date counts as a vacation day: a return on the window's first day qualifies.
  if (row.back < in.FINIRTR) return;
  // Both limits are inclusive: for a window of 100 to 130, a row with back 100 or leave 130 stays,
  // while back 99 or leave 131 drops out.
  if (row.leave > in.FFINRTR) return;
  if (in.history && in.debug) {
    s.trace.push_back(trace::kFrtVerFSalR + std::string(in.VERFSALR) + trace::kHvaFSalR +
                      TraceDate(row.leave) + trace::kFrtFIniRtr + TraceDate(in.FINIRTR));
  }
  if (Upper(RTrim(in.VERFSALR)) == "S" && row.leave < in.FINIRTR) return;
  // MinSalVac starts at 999999, so FchSalVac, which may hold an earlier concept's date, never
  // competes with the rows.
  if (row.leave <= s.MinSalVac) {
    s.FchSalVac = row.leave;
    s.MinSalVac = row.leave;
    s.leave_found = true;
  }
  s.FchRegVac = row.back;
  s.fvac = 1;
}

void ApplySpan(const VacationInput& in, VacationSpan& s) {
  // The return date is the first working day after the vacation: the span ends the day before.
  s.FchIni = s.FchSalVac;
  // Rows 90 to 110 and 100 to 120 give a span of 90 to 119.
  s.FchFin = s.FchRegVac - 1;
  // The change date only moves forward: 85 becomes 90 for a span starting at 90, while 95 stays.
  if (Upper(RTrim(in.VALFVAC)) == "S" && s.cambio < s.FchIni) {
    s.cambio = TruncateToInt(s.FchIni);
    if (in.debug) {
      s.trace.push_back(trace::kFrtValFVac + std::string(in.VALFVAC) + trace::kFechaInicial +
                        TraceDate(s.FchIni) + trace::kFechaFinal + TraceDate(s.FchFin) +
                        trace::kFechaCambio + TraceDate(s.cambio));
    }
  }
}

}  // namespace

VacationQuery VacationFilter(bool history, std::string_view empleado, bool debug) {
  SqlStatement shown;
  if (history) {
    shown.Text(" SELECT * FROM HVA WHERE  HVA.EMPLEADO = ")
        .Param(empleado)
        .Text(" ORDER BY HVA.ANO");
  } else {
    shown.Text(" SELECT * FROM VAC WHERE  VAC.EMPLEADO = ")
        .Param(empleado)
        .Text(" AND  VAC.ESTADO  >= ")
        .Param("1")
        .Text(" ORDER BY VAC.ANO");
  }
  VacationQuery q;
  q.filter = shown.shown();
  if (debug) {
    q.trace.push_back((history ? trace::kFiltradoHva : trace::kFiltradoVac) + RTrim(q.filter));
  }
  return q;
}

VacationScan::VacationScan(const VacationInput& in) : in_(in) {
  span_.FchSalVac = in.FchSalVac;
  span_.FchRegVac = in.FchRegVac;
  span_.FchIni = in.FchIni;
  span_.FchFin = in.FchFin;
  span_.cambio = in.cambio;
}

void VacationScan::Add(const VacationRow& row) { Consider(in_, row, span_); }

TraceLines VacationScan::TakeTrace() {
  TraceLines taken;
  taken.swap(span_.trace);
  return taken;
}

VacationSpan VerificarVacaciones(const VacationInput& in, std::span<const VacationRow> rows) {
  VacationScan scan(in);
  for (const VacationRow& row : rows) scan.Add(row);
  return scan.Finish();
}

VacationSpan VacationScan::Finish() {
  const VacationInput& in = in_;
  VacationSpan& s = span_;
  if (in.history && in.debug) {
    s.trace.push_back(trace::kFvac + TraceReal(s.fvac) + trace::kFchSalVac +
                      TraceDate(s.FchSalVac) + trace::kFchRegVac + TraceDate(s.FchRegVac - 1) +
                      trace::kFechaCambio + TraceDate(s.cambio) + trace::kFrtValFVac +
                      std::string(in.VALFVAC));
  }
  // fvac is 1 only after a qualifying row; otherwise FchIni, FchFin and cambio return as they were
  // given.
  if (s.fvac == 1) ApplySpan(in, s);
  return std::move(s);
}

}  // namespace tavir
