#include "cli/run_command.h"

#include <unistd.h>

#include <exception>
#include <fstream>
#include <iostream>

#include "outside/base/decimal.h"
#include "outside/base/text.h"
#include "outside/db/read_log.h"
#include "outside/db/schema_check.h"
#include "run/tavir.h"

namespace tavir {

namespace {

int Run(const RunRequest& request, std::ostream& out, std::ostream& err) {
  std::string error;
  // A malformed device or an export file that cannot be written stops the command before the run.
  {
    DeviceGlobals scratch;
    if (!O_GETDEV(scratch, request.options.device, nullptr, nullptr, error)) {
      err << error << '\n';
      return 1;
    }
  }
  if (!request.options.lines_csv.empty() &&
      !std::ofstream(request.options.lines_csv, std::ios::app)) {
    err << "No se puede escribir el archivo de lineas " << request.options.lines_csv << '\n';
    return 1;
  }
  auto db = OpenDatabase(request.db, false, error);
  if (db && !request.options.record_reads.empty()) {
    db = RecordReads(std::move(db), request.options.record_reads, error);
  }
  if (!db) {
    err << error << '\n';
    return 1;
  }
  // A table or column that is missing would stop the run halfway; say which one before starting.
  if (Status missing = CheckSchema(*db); !missing.ok()) {
    err << missing.text << '\n';
    return 1;
  }
  const bool terminal_in = isatty(STDIN_FILENO) == 1;
  const bool terminal_err = isatty(STDERR_FILENO) == 1;
  App app(*db, request.options, terminal_in ? &std::cin : nullptr, out, err, terminal_err);

  auto& prt = app.t.PRT;
  prt.Clear();
  prt.rec.TIPO_NOM = request.tipo;
  prt.rec.CLASE_NOM = request.clase;
  if (!prt.FetchByKey()) {
    err << "No hay parametros de retroactivo (PRT) para el tipo " << RTrim(request.tipo)
        << " y la clase " << RTrim(request.clase) << " en " << db->DisplayName() << '\n';
    return 1;
  }
  auto& nom = app.t.NOM;
  nom.Clear();
  nom.rec.TIPO_NOM = request.tipo;
  nom.rec.CLASE_NOM = request.clase;
  if (!nom.FetchByKey()) nom.Clear();

  app.GLO.TIPO_NOM = request.tipo;
  app.GLO.CLASE_NOM = request.clase;
  app.GLO.ANO = request.ano;
  app.GLO.MES = request.mes;
  app.GLO.PRD = request.prd;
  app.GLO.EMPRESA = request.empresa;
  app.GLO.USUARIO = request.usuario;
  app.GLO.DRIVERPEGAR = db->ConcatOperator();

  RunOutcome outcome = TAVIR(app);
  if (outcome == RunOutcome::kCompleted) {
    out << "Novedades: " << app.GLO.NUMERO << "  Valor: " << FormatNumber(app.GLO.VALORES)
        << "  Horas: " << FormatNumber(RoundHalfAwayFromZero(app.GLO.HORAS, 2))
        << (request.options.dry_run ? "  (prueba: nada se escribio en la base de datos)" : "")
        << '\n';
  }
  return static_cast<int>(outcome);
}

}  // namespace

int RunCommand(const RunRequest& request, std::ostream& out, std::ostream& err) {
  try {
    return Run(request, out, err);
  } catch (const std::exception& e) {
    // Not a refused statement the run handles, but a failure around it (memory, files, a row
    // unreadable before the run began): the command stops, and closing the connection takes back
    // any open transaction.
    err << "Corrida detenida: " << e.what() << '\n';
    return static_cast<int>(RunOutcome::kStopped);
  }
}

}  // namespace tavir
