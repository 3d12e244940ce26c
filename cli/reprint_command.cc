#include "cli/reprint_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli/command_help.h"
#include "cli/journal_access.h"
#include "outside/base/text.h"
#include "run/reprint.h"

namespace tavir {

int ReprintCommand(const ReprintRequest& request, std::ostream& out, std::ostream& err) {
  auto db = OpenJournalDatabase(request.db, err);
  if (!db) return 1;
  JournalRun run;
  if (!FindRun(*db, request.run, run, err)) return 1;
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
  App app(*db, request.options, terminal_in ? &std::cin : nullptr, out, err, false);
  RunOutcome outcome = Reprint(app, run, lines);
  if (outcome == RunOutcome::kCompleted) {
    out << "Reporte de la corrida " << run.id << " reimpreso: " << lines.size() << " líneas\n";
  }
  return static_cast<int>(outcome);
}

CommandAction AddReprintCommand(CLI::App& rp) {
  auto reprint = std::make_shared<ReprintRequest>();
  rp.add_option("--db", reprint->db, kDbHelp)->required();
  rp.add_option("run", reprint->run, "Número de la corrida")->required()->type_name("CORRIDA");
  rp.add_option("--device", reprint->options.device.device,
                "preview | printer[=NOMBRE] | disk=ARCHIVO | metafile=BASE")
      ->type_name("DESTINO");
  rp.add_option("--copies", reprint->options.device.copies, "Número de copias (1 a 999)")
      ->check(CLI::Range(1, 999).description(""))
      ->type_name("N");
  rp.add_flag("--print", reprint->options.print_answer,
              "Imprime tras la vista previa cuando nadie puede contestar");
  rp.add_option("--preview-dir", reprint->options.preview_dir,
                "Carpeta del PDF y las páginas de la vista previa")
      ->type_name("CARPETA");
  return [reprint](std::ostream& out, std::ostream& err) {
    return ReprintCommand(*reprint, out, err);
  };
}

}  // namespace tavir
