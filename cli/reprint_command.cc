/*
 * Loads a completed run and its lines from the journal and hands both to Reprint, whose outcome
 * becomes the exit status.
 */
#include "cli/reprint_command.h"

#include <unistd.h>

#include <iostream>

#include "cli/journal_access.h"
#include "outside/base/text.h"
#include "run/reprint.h"

namespace tavir {

int ReprintCommand(const ReprintRequest& request, std::ostream& out, std::ostream& err) {
  auto db = OpenJournalDatabase(request.db, err);
  if (!db) return 1;
  JournalRun run;
  if (!FindRun(*db, request.run, run, err)) return 1;
  // A reversal is in the journal too but is not a run with a report, so it ends here with 2, like
  // a run that did not complete.
  if (!SameText(run.rec.ACTION, kActionRun) || !SameText(run.rec.STATUS, kRunCompleted)) {
    err << "La corrida " << run.id << " no tiene reporte (" << StatusWord(run.rec) << ")\n";
    return 2;
  }
  std::vector<PrintedLine> lines;
  if (!LoadLines(*db, run.id, lines)) {
    err << "No se pueden leer las líneas de la corrida " << run.id << '\n';
    return 1;
  }
  const bool terminal_in = isatty(STDIN_FILENO) == 1;
  // With standard input from a pipe or a file, App gets a null input stream, so a scripted call's
  // input is not offered to it for answers.
  App app(*db, request.options, terminal_in ? &std::cin : nullptr, out, err, false);
  RunOutcome outcome = Reprint(app, run, lines);
  if (outcome == RunOutcome::kCompleted) {
    out << "Reporte de la corrida " << run.id << " reimpreso: " << lines.size() << " líneas\n";
  }
  return static_cast<int>(outcome);
}

}  // namespace tavir
