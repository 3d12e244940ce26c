/*
 * Settles which period to explain, that of a journal run or the one typed as options, and leaves
 * the calculation and its output to ExplainEmployee. A run number other than 0 takes precedence
 * over the period options.
 */
#include "cli/explain_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/command_help.h"
#include "cli/journal_access.h"
#include "journal/explain_run.h"
#include "outside/base/text.h"

namespace tavir {

int ExplainCommand(const ExplainRequest& request, std::ostream& out, std::ostream& err) {
  auto db = OpenJournalDatabase(request.period.db, err);
  if (!db) return 1;
  RunRequest period = request.period;
  JournalRun run;
  if (request.run != 0) {
    if (!FindRun(*db, request.run, run, err)) return 1;
    if (!SameText(run.rec.ACTION, kActionRun)) {
      err << "La corrida " << run.id << " es una reversión\n";
      return 1;
    }
    // Replaces the whole request, so period options typed beside a run number have no effect. The
    // number style is not carried over either, which is why the call below reads it from
    // `request`.
    period = SamePeriod(request.period.db, run.rec);
  } else if (period.tipo.empty() || period.clase.empty() || period.ano.empty() ||
             period.mes.empty() || period.prd.empty()) {
    err << "Indique una corrida, o --tipo, --clase, --año, --mes y --prd\n";
    return 1;
  }
  // A null run tells ExplainEmployee that the period came from the options, with no journal run
  // behind it.
  return ExplainEmployee(*db, PeriodOf(period), request.run != 0 ? &run : nullptr, request.empleado,
                         request.concepto, out, err, StyleOf(request.period.style));
}

CommandAction AddExplainCommand(CLI::App& ex) {
  auto explain = std::make_shared<ExplainRequest>();
  AddDbOption(ex, explain->period.db);
  ex.add_option("run", explain->run, "Número de la corrida (su período; si no, --tipo .. --prd)")
      ->type_name("CORRIDA");
  // ExplainCommand checks these itself, because a run number makes them unnecessary.
  AddPeriodOptions(ex, explain->period, false);
  ex.add_option("--empleado", explain->empleado, "Empleado")->required()->type_name("EMPLEADO");
  ex.add_option("--concepto", explain->concepto, "Solo este concepto")->type_name("CONCEPTO");
  AddStyleOption(ex, explain->period.style);
  return [explain](std::ostream& out, std::ostream& err) {
    return ExplainCommand(*explain, out, err);
  };
}

}  // namespace tavir
