#include "cli/explain_command.h"

#include "cli/journal_access.h"
#include "outside/base/text.h"
#include "outside/db/table.h"
#include "run/explain.h"
#include "run/run_diff.h"

namespace tavir {
namespace {

// What the explanation shows besides the dry run: the employee's row, salary history and the
// payroll type's hours.
void ReadEmployee(Database& db, const RunRequest& period, const std::string& empleado,
                  ExplainFacts& facts) {
  Table<EmpRecord> emp(db);
  emp.rec.EMPLEADO = empleado;
  facts.emp.EMPLEADO = empleado;
  if (emp.FetchByKey()) {
    facts.emp = emp.rec;
    facts.emp_found = true;
  }
  Table<HslRecord> hsl(db);
  if (hsl.Send("SELECT * FROM HSL WHERE Empleado = ? ORDER BY F_AUMENTO",
               std::vector<Value>{Value(RTrim(empleado))})
          .ok()) {
    while (hsl.Next()) facts.salaries.push_back(hsl.rec);
  }
  Table<TnmRecord> tnm(db);
  tnm.rec.TIPO_NOM = period.tipo;
  if (tnm.FetchByKey()) {
    facts.hrs_dia = tnm.rec.Hrs_Dia;
    facts.dias_mes = tnm.rec.Dias_Mes;
  }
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
void CompareWithRun(Database& db, const JournalRun& run, const ExplainRequest& request,
                    const std::vector<PrintedLine>& now, std::ostream& out) {
  std::vector<PrintedLine> then;
  if (!LoadLines(db, run.id, then)) return;
  then = OfEmployee(then, request.empleado, request.concepto);
  const RunDiff diff = DiffLines(then, now);
  if (diff.changes.empty()) {
    out << "Los datos no cambiaron desde la corrida " << run.id
        << ": la explicacion de arriba es tambien la de esa corrida.\n";
    return;
  }
  out << "Los datos cambiaron desde la corrida " << run.id << " (" << RTrim(run.rec.STARTED)
      << "); la explicacion de arriba es la de ahora.\nEn la corrida " << run.id << ":\n";
  for (const PrintedLine& l : then) out << "  " << ResultLine(l) << '\n';
  if (then.empty()) out << "  (ninguna linea)\n";
  out << "Ahora:\n";
  for (const PrintedLine& l : now) out << "  " << ResultLine(l) << '\n';
  if (now.empty()) out << "  (ninguna linea)\n";
}

}  // namespace

int ExplainCommand(const ExplainRequest& request, std::ostream& out, std::ostream& err) {
  auto db = OpenJournalDatabase(request.period.db, err);
  if (!db) return 1;
  RunRequest period = request.period;
  JournalRun run;
  if (request.run != 0) {
    if (!FindRun(*db, request.run, run, err)) return 1;
    if (!SameText(run.rec.ACTION, kActionRun)) {
      err << "La corrida " << run.id << " es una reversion\n";
      return 1;
    }
    period = SamePeriod(request.period.db, run.rec);
  } else if (period.tipo.empty() || period.clase.empty() || period.ano.empty() ||
             period.mes.empty() || period.prd.empty()) {
    err << "Indique una corrida, o --tipo, --clase, --ano, --mes y --prd\n";
    return 1;
  }
  period.options.only_employee = request.empleado;
  period.options.only_concept = request.concepto;
  DryRunCapture capture;
  if (!DryRunNow(*db, period, true, capture, err)) return 1;
  if (capture.outcome != RunOutcome::kCompleted) return static_cast<int>(capture.outcome);

  ExplainFacts facts;
  facts.period = RTrim(period.tipo) + " " + RTrim(period.clase) + " " + RTrim(period.ano) + "/" +
                 RTrim(period.mes) + "/" + RTrim(period.prd);
  ReadEmployee(*db, period, request.empleado, facts);
  facts.trace = std::move(capture.trace);
  facts.printed = std::move(capture.printed);
  facts.novelties = std::move(capture.novelties);
  WriteExplanation(facts, out);
  if (request.run != 0) CompareWithRun(*db, run, request, capture.lines, out);
  return 0;
}

}  // namespace tavir
