/*
 * Gives the journal's commands their common steps: opening a database whose schema has been
 * checked, guarding its files against output, finding a run and repeating its period. Failures are
 * told on `err` here, so callers only return their status.
 */
#include "cli/journal_access.h"

#include <fstream>
#include <sstream>

#include "outside/base/files.h"
#include "outside/base/text.h"
#include "outside/db/schema_check.h"

namespace tavir {

std::unique_ptr<Database> OpenJournalDatabase(const std::string& target, std::ostream& err) {
  Status error;
  auto db = OpenDatabase(target, false, error);
  if (!db) {
    err << error.text << '\n';
    return nullptr;
  }
  if (Status check = CheckSchema(*db); !check.ok()) {
    err << check.text << '\n';
    return nullptr;
  }
  return db;
}

bool OutputClearOfDatabase(const Database& db, const std::string& path, std::ostream& err) {
  // An empty path means that no such file was asked for.
  if (path.empty() || !OwnsFile(db, path)) return true;
  err << "El archivo " << path
      << " es un archivo de la base de datos de la nómina; elija otro nombre\n";
  return false;
}

bool FindRun(Database& db, std::int64_t id, JournalRun& run, std::ostream& err) {
  StatusOr<bool> found = LoadRun(db, id, run);
  // A journal that cannot be read and a run that is not in it both give false, but with different
  // messages.
  if (!found.ok()) {
    err << "No se puede leer el diario de corridas: " << found.status().text << '\n';
    return false;
  }
  if (*found) return true;
  err << "No hay una corrida " << id << " en el diario de corridas de " << db.DisplayName() << '\n';
  return false;
}

bool DryRunNow(Database& db, RunRequest request, bool trace, DryRunCapture& capture,
               std::ostream& err) {
  // Calls the overload that takes a period and options, not itself.
  return DryRunNow(db, PeriodOf(request), request.options, trace, capture, err);
}

RunRequest SamePeriod(const std::string& db, const JrnRecord& run) {
  const PeriodRequest p = PeriodOf(run);
  // Options and style keep their defaults, as the journal record supplies only the period, company
  // and user.
  RunRequest r;
  r.db = db;
  r.tipo = p.tipo;
  r.clase = p.clase;
  r.ano = p.ano;
  r.mes = p.mes;
  r.prd = p.prd;
  r.empresa = p.empresa;
  r.usuario = p.usuario;
  return r;
}

}  // namespace tavir
