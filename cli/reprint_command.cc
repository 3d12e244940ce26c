/*
 * Rebuilds a run's report from the lines stored in the journal and sends it to the device chosen
 * now. ReprintCommand finds the run, checks that its status allows a report, loads the lines, and
 * hands them to Reprint through an App. AddReprintCommand ties the options to a shared request
 * that the returned action reads after the parse.
 */
#include "cli/reprint_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "access/audit_trail.h"
#include "access/machine_login.h"
#include "cli/command_help.h"
#include "cli/journal_access.h"
#include "cli/run_command.h"
#include "cli/sheet_exports.h"
#include "journal/reprint.h"
#include "outside/base/text.h"

namespace tavir {

int ReprintCommand(const ReprintRequest& request, std::ostream& out, std::ostream& err) {
  auto db = OpenJournalDatabase(request.db, err);
  if (!db) return 1;
  JournalRun run;
  if (!FindRun(*db, request.run, run, err)) return 1;
  // A pending run has a report as well as a completed one; other actions or states are refused
  // with status 2.
  if (!SameText(run.rec.ACTION, kActionRun) ||
      !(SameText(run.rec.STATUS, kRunCompleted) || SameText(run.rec.STATUS, kRunPending))) {
    err << "La corrida " << run.id << " no tiene reporte (" << StatusWord(run.rec) << ")\n";
    return 2;
  }
  std::vector<PrintedLine> lines;
  if (!LoadLines(*db, run.id, lines)) {
    err << "No se pueden leer las líneas de la corrida " << run.id << '\n';
    return 1;
  }
  RunOptions options = request.options;
  options.write_disk_file = request.write_disk_file;
  // A file named on the command line is what the clerk asked for: written without the question.
  const bool to_disk = request.write_disk_file && NamesDiskFile(options.device);
  if (to_disk) options.print_answer = true;
  // With a null input nobody can be asked, so print_answer has to be settled beforehand.
  const bool terminal_in = isatty(STDIN_FILENO) == 1 && !to_disk;
  App app(*db, options, terminal_in ? &std::cin : nullptr, out, err, false);
  RunOutcome outcome = Reprint(app, run, lines);
  // A reprint that was not delivered is audited too. If the audit entry fails, the clerk is warned
  // but the exit status stays that of the reprint.
  if (outcome == RunOutcome::kCompleted || outcome == RunOutcome::kNotDelivered) {
    const std::string device = options.device.device.empty() ? "pantalla" : options.device.device;
    if (Status e = RecordAudit(*db, MachineActor(), {kAuditReprint, run.id, "", device}); !e.ok()) {
      err << "Aviso: la reimpresión no quedó en el registro de auditoría: " << e.text << '\n';
    }
  }
  if (outcome == RunOutcome::kCompleted) {
    out << "Reporte de la corrida " << run.id << " hecho otra vez desde el diario: "
        << Count(static_cast<std::int64_t>(lines.size()), ReportStyle()) << " líneas\n";
  }
  // The values of RunOutcome serve directly as exit statuses.
  return static_cast<int>(outcome);
}

CommandAction AddReprintCommand(CLI::App& rp) {
  struct Values {
    ReprintRequest reprint;
    bool print = false, no_print = false;
  };
  // CLI11 keeps references to these fields and fills them during the parse, after this function
  // has returned; the action's copy of the pointer keeps them alive.
  auto values = std::make_shared<Values>();
  AddDbOption(rp, values->reprint.db);
  rp.add_option("run", values->reprint.run, "Número de la corrida")
      ->required()
      ->type_name("CORRIDA");
  AddDeviceOptions(rp, values->reprint.options, &values->print, &values->no_print);
  AddPaperOption(rp, values->reprint.options.device.paper);
  return [values](std::ostream& out, std::ostream& err) {
    ReprintRequest request = values->reprint;
    // The flags have their values only once the action runs. With neither given, print_answer is
    // false and write_disk_file is true, so a named disk file is still written.
    request.options.print_answer = values->print && !values->no_print;
    request.write_disk_file = !values->no_print;
    return ReprintCommand(request, out, err);
  };
}

}  // namespace tavir
