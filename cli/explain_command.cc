/*
 * Settles which period to explain, from a journal run or from the request's own fields, and leaves
 * the explanation and the exit status to ExplainEmployee.
 */
#include "cli/explain_command.h"

#include "cli/journal_access.h"
#include "outside/base/text.h"
#include "run/explain_run.h"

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
    // The run's record supplies the whole period. Only the database is kept from the request, so a
    // --tipo or --mes given beside a run number has no effect.
    period = SamePeriod(request.period.db, run.rec);
  } else if (period.tipo.empty() || period.clase.empty() || period.ano.empty() ||
             period.mes.empty() || period.prd.empty()) {
    err << "Indique una corrida, o --tipo, --clase, --ano, --mes y --prd\n";
    return 1;
  }
  const PeriodRequest p{period.tipo, period.clase,   period.ano,    period.mes,
                        period.prd,  period.empresa, period.usuario};
  // The run pointer is null when only a period was given, as there is then no journal run to set
  // the result against.
  return ExplainEmployee(*db, p, request.run != 0 ? &run : nullptr, request.empleado,
                         request.concepto, out, err);
}

}  // namespace tavir
