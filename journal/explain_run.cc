#include "journal/explain_run.h"

#include "journal/dry_run_now.h"
#include "journal/explain.h"
#include "journal/run_diff.h"
#include "outside/base/stop.h"
#include "outside/base/text.h"
#include "outside/db/table.h"

namespace tavir {
namespace {

// What the explanation shows besides the dry run: the employee's row, salary history and the
// payroll type's hours. A refusal (naming its table) when one of them cannot be read: a refused
// read never shows as an employee or a salary that is not there.
Status ReadEmployee(Database& db, const PeriodRequest& period, const std::string& empleado,
                    ExplainFacts& facts) {
  Table<EmpRecord> emp(db);
  emp.rec.EMPLEADO = empleado;
  facts.emp.EMPLEADO = empleado;
  StatusOr<bool> found = emp.FetchByKey();
  if (!found.ok()) return found.status();
  if (*found) {
    facts.emp = emp.rec;
    facts.emp_found = true;
  }
  Table<HslRecord> hsl(db);
  if (Status e = hsl.Send("SELECT * FROM HSL WHERE Empleado = ? ORDER BY F_AUMENTO",
                          std::vector<Value>{Value(RTrim(empleado))});
      !e.ok()) {
    return e;
  }
  for (StatusOr<bool> row = hsl.Next();; row = hsl.Next()) {
    if (!row.ok()) return row.status();
    if (!*row) break;
    facts.salaries.push_back(hsl.rec);
  }
  Table<TnmRecord> tnm(db);
  tnm.rec.TIPO_NOM = period.tipo;
  found = tnm.FetchByKey();
  if (!found.ok()) return found.status();
  if (*found) {
    facts.hrs_dia = tnm.rec.Hrs_Dia;
    facts.dias_mes = tnm.rec.Dias_Mes;
  }
  return Status::Ok();
}

std::vector<PrintedLine> OfEmployee(const std::vector<PrintedLine>& lines,
                                    const std::string& empleado, const std::string& concepto) {
  std::vector<PrintedLine> mine;
  for (const PrintedLine& l : lines) {
    if (!SameText(l.EMPLEADO, empleado)) continue;
    if (!concepto.empty() && !SameCode(l.CONCEPTO, concepto)) continue;
    mine.push_back(l);
  }
  return mine;
}

// Whether the employee's lines of `run` are those of the run now; when not, both results.
void CompareWithRun(Database& db, const JournalRun& run, const std::string& empleado,
                    const std::string& concepto, const std::vector<PrintedLine>& now,
                    const NumberStyle& style, std::ostream& out) {
  std::vector<PrintedLine> then;
  if (!LoadLines(db, run.id, then)) return;
  then = OfEmployee(then, empleado, concepto);
  const RunDiff diff = DiffLines(then, now);
  if (diff.changes.empty()) {
    out << "Los datos no cambiaron desde la corrida " << run.id
        << ": la explicación de arriba es también la de esa corrida.\n";
    return;
  }
  out << "Los datos cambiaron desde la corrida " << run.id << " ("
      << DateTime(RTrim(run.rec.STARTED), style)
      << "); la explicación de arriba es la de ahora.\nEn la corrida " << run.id << ":\n";
  for (const PrintedLine& l : then) out << "  " << ResultLine(l, style) << '\n';
  if (then.empty()) out << "  (ninguna línea)\n";
  out << "Ahora:\n";
  for (const PrintedLine& l : now) out << "  " << ResultLine(l, style) << '\n';
  if (now.empty()) out << "  (ninguna línea)\n";
}

}  // namespace

int ExplainEmployee(Database& db, const PeriodRequest& period, const JournalRun* run,
                    const std::string& empleado, const std::string& concepto, std::ostream& out,
                    std::ostream& err, const NumberStyle& style,
                    std::vector<std::string>* steps_apart) {
  ExplainFacts facts;
  facts.steps_apart = steps_apart;
  facts.period = PeriodText(period);
  if (Status e = ReadEmployee(db, period, empleado, facts); !e.ok()) {
    err << RefusalMessage(e, e.table) << '\n';
    return static_cast<int>(RunOutcome::kStopped);
  }
  // An employee that is not there cannot be explained: a mistyped code is not "no novelty".
  if (!facts.emp_found) {
    err << "No hay un empleado " << RTrim(empleado) << " en EMP de " << db.DisplayName() << '\n';
    return static_cast<int>(RunOutcome::kNotStarted);
  }
  facts.style = style;
  RunOptions options;
  options.only_employee = empleado;
  options.only_concept = concepto;
  DryRunCapture capture;
  if (!DryRunNow(db, period, options, true, capture, err)) return 1;
  if (capture.outcome != RunOutcome::kCompleted) return static_cast<int>(capture.outcome);
  facts.trace = std::move(capture.trace);
  facts.printed = std::move(capture.printed);
  WriteExplanation(facts, out);
  if (run != nullptr) CompareWithRun(db, *run, empleado, concepto, capture.lines, style, out);
  return 0;
}

}  // namespace tavir
