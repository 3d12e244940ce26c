#include "cli/run_command.h"

#include <unistd.h>

#include <exception>
#include <fstream>
#include <iostream>

#include "outside/base/decimal.h"
#include "outside/base/text.h"
#include "outside/db/read_log.h"
#include "outside/db/schema_check.h"
#include "outside/report/report.h"
#include "run/report_delivery.h"
#include "run/stop_messages.h"
#include "run/tavir.h"

namespace tavir {

namespace {

// A face that is not installed is replaced; the clerk is told by which one.
void WarnOfMissingFace(const DeviceGlobals& dvx, std::ostream& err) {
  if (!dvx.SLCFONT) return;
  const std::string face = RTrim(dvx.TYPEFACE);
  if (report::FaceInstalled(face)) return;
  err << "Aviso: la letra \"" << face << "\" no está instalada; el reporte usa "
      << report::FamilyUsedFor(face) << '\n';
}

// Digits grouped by thousands, as the report's totals show them ("377,305,017").
std::string Grouped(double value) {
  std::string plain = FormatNumber(value);
  std::size_t start = plain[0] == '-' ? 1 : 0;
  std::size_t end = plain.find('.');
  if (end == std::string::npos) end = plain.size();
  for (std::size_t at = end; at > start + 3; at -= 3) plain.insert(at - 3, ",");
  return plain;
}

// The closing summary: employees, the report's lines and their total (the report's Total
// General), the accumulation novelties the report does not print, and the novelties written.
void SaySummary(const App& app, bool dry_run, std::ostream& out) {
  const RunCounts& c = app.counts;
  out << "Empleados: " << c.employees_read << " leídos, " << c.employees_processed
      << " procesados, " << c.employees_printed << " en el reporte, "
      << c.employees_read - c.employees_processed
      << " omitidos (sin cambio de salario que cuente en el período)\n"
      << "Líneas del reporte: " << c.lines << "  Total General: " << Grouped(c.lines_total) << '\n'
      << "Novedades de acumulado (no se imprimen): " << c.accumulation_novelties
      << "  Valor: " << Grouped(c.accumulation_total) << '\n'
      << (dry_run ? "Novedades calculadas: " : "Novedades escritas: ") << app.GLO.NUMERO
      << "  Valor: " << Grouped(app.GLO.VALORES)
      << "  Horas: " << FormatNumber(RoundHalfAwayFromZero(app.GLO.HORAS, 2))
      << (dry_run ? "  (prueba: nada se escribió en la base de datos)" : "") << '\n';
}

int Run(const RunRequest& request, std::ostream& out, std::ostream& err) {
  std::string error;
  // A malformed device or an export file that cannot be written stops the command before the run.
  {
    DeviceGlobals scratch;
    if (Status device = O_GETDEV(scratch, request.options.device, nullptr, nullptr); !device.ok()) {
      err << device.text << '\n';
      return 1;
    }
    WarnOfMissingFace(scratch, err);
  }
  if (!request.options.lines_csv.empty() &&
      !std::ofstream(request.options.lines_csv, std::ios::app)) {
    err << "No se puede escribir el archivo de líneas " << request.options.lines_csv << '\n';
    return 1;
  }
  Status status;
  auto db = OpenDatabase(request.db, false, status);
  if (db && !request.options.record_reads.empty()) {
    db = RecordReads(std::move(db), request.options.record_reads, status);
  }
  if (!db) {
    err << status.text << '\n';
    return 1;
  }
  const int wait = request.options.lock_wait_seconds;
  db->SetLockWait(wait * 1000, [&err, wait](const std::string& what) {
    err << WaitingFor(what, wait) << '\n' << std::flush;
  });
  // A table or column that is missing would stop the run halfway; say which one before starting.
  if (Status e = CheckSchema(*db); !e.ok()) {
    err << e.text << '\n';
    return e.fault == Fault::kLockTimeout ? 2 : 1;
  }
  const bool terminal_in = isatty(STDIN_FILENO) == 1;
  const bool terminal_err = isatty(STDERR_FILENO) == 1;
  App app(*db, request.options, terminal_in ? &std::cin : nullptr, out, err, terminal_err);
  // The run's number is known once its journal row is open; the run then names it here.
  InterruptWatch interrupts(request.options.dry_run, HowToGetTheReportAgain(app));
  app.interrupts = &interrupts;
  if (!PositionPeriod(app, request, err)) return 1;

  RunOutcome outcome = TAVIR(app);
  if (app.journal_run != 0) out << "Corrida " << app.journal_run << '\n';
  if (outcome == RunOutcome::kCompleted || outcome == RunOutcome::kNotDelivered) {
    out.flush();
    SaySummary(app, request.options.dry_run, out);
  }
  if (outcome == RunOutcome::kNotDelivered) {
    out.flush();
    err << NotDeliveredMessage(app, app.undelivered, request.options.dry_run) << '\n';
  }
  return static_cast<int>(outcome);
}

}  // namespace

bool PositionPeriod(App& app, const RunRequest& request, std::ostream& err) {
  auto& prt = app.t.PRT;
  prt.Clear();
  prt.rec.TIPO_NOM = request.tipo;
  prt.rec.CLASE_NOM = request.clase;
  if (!prt.FetchByKey()) {
    err << "No hay parámetros de retroactivo (PRT) para el tipo " << RTrim(request.tipo)
        << " y la clase " << RTrim(request.clase) << " en " << app.db.DisplayName() << '\n';
    return false;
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
  app.GLO.DRIVERPEGAR = app.db.ConcatOperator();
  return true;
}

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
