#include "cli/revert_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/command_help.h"
#include "cli/journal_access.h"
#include "outside/base/text.h"

namespace tavir {

int RevertCommand(const RevertRequest& request, std::ostream& out, std::ostream& err) {
  auto db = OpenJournalDatabase(request.db, err);
  if (!db) return 1;
  JournalRun run;
  if (!FindRun(*db, request.run, run, err)) return 1;
  const JrnRecord& j = run.rec;
  // A run of the period in progress would link its novelties while they are being taken back.
  if (!db->TryLockPeriod(PeriodLockKey(j.TIPO_NOM, j.CLASE_NOM, j.ANO, j.MES, j.PRD))) {
    err << "En Parametros: Ya hay una Generación de Retroactivo en curso para el período "
        << PeriodText(j) << '\n';
    return 2;
  }
  if (std::string refusal = RevertRefusal(*db, run); !refusal.empty()) {
    err << refusal << '\n';
    return 2;
  }
  RevertResult result;
  if (Status e = RevertRun(*db, run.id, request.usuario, result); !e.ok()) {
    err << "No se pudo revertir la corrida " << run.id << ": " << e.text << '\n';
    return 3;
  }
  const std::int64_t replaced_by = ReplacedBy(*db, run.id);
  out << "Corrida " << run.id << " revertida (reversión " << result.reversal
      << "): " << result.taken_back << " novedades retiradas, " << result.already_gone
      << " ya no estaban (consumidas por una nómina"
      << (replaced_by != 0 ? " o reemplazadas por la corrida " + std::to_string(replaced_by) : "")
      << ")\n";
  return 0;
}

CommandAction AddRevertCommand(CLI::App& rv) {
  auto revert = std::make_shared<RevertRequest>();
  revert->usuario = LoginName();
  rv.add_option("--db", revert->db, kDbHelp)->required();
  rv.add_option("run", revert->run, "Número de la corrida")->required()->type_name("CORRIDA");
  rv.add_option("--usuario", revert->usuario,
                "Usuario registrado con la reversión (por omisión: el de la sesión)");
  return
      [revert](std::ostream& out, std::ostream& err) { return RevertCommand(*revert, out, err); };
}

}  // namespace tavir
