#include "cli/run_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <exception>
#include <fstream>
#include <iostream>

#include "cli/command_help.h"
#include "outside/base/decimal.h"
#include "outside/base/text.h"
#include "outside/db/read_log.h"
#include "outside/db/schema_check.h"
#include "outside/report/report.h"
#include "run/report_delivery.h"
#include "run/run_period.h"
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
    out << ClosingSummary(app) << '\n';
  }
  if (outcome == RunOutcome::kNotDelivered) {
    out.flush();
    err << NotDeliveredMessage(app, app.undelivered, request.options.dry_run) << '\n';
  }
  return static_cast<int>(outcome);
}

constexpr const char* kRunFooter =
    "Destino por omisión: sin --device, con una terminal se pregunta; sin terminal, preview.\n"
    "disk=ARCHIVO escribe el PDF y printer imprime solo al imprimir: con --print, o contestando s\n"
    "en la vista previa. La vista previa queda en --preview-dir (por omisión, una carpeta de este\n"
    "usuario en TMPDIR que cada corrida reemplaza).";

// The run's request as its options fill it; the print answer is made of two flags.
struct RunOptionValues {
  RunRequest run;
  bool print = false, no_print = false;
};

}  // namespace

bool PositionPeriod(App& app, const RunRequest& request, std::ostream& err) {
  PeriodRequest period{request.tipo, request.clase,   request.ano,    request.mes,
                       request.prd,  request.empresa, request.usuario};
  std::string error;
  if (PositionPeriod(app, period, error)) return true;
  err << error << '\n';
  return false;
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

CommandAction AddRunCommand(CLI::App& r) {
  auto values = std::make_shared<RunOptionValues>();
  RunRequest& run = values->run;
  run.usuario = LoginName();
  r.footer(std::string(kRunFooter) + "\n\n" + kExitStatuses);
  r.add_option("--db", run.db, kDbHelp)->required();
  r.add_option("--tipo", run.tipo, "Tipo de nómina")->required();
  r.add_option("--clase", run.clase, "Clase de nómina")->required();
  r.add_option("--ano", run.ano, "Año del período")->required();
  r.add_option("--mes", run.mes, "Mes del período")->required();
  r.add_option("--prd", run.prd, "Período")->required();
  r.add_option("--empresa", run.empresa, "Empresa del encabezado del reporte");
  r.add_option("--usuario", run.usuario,
               "Usuario del encabezado del reporte (por omisión: el de la sesión)");
  r.add_option("--device", run.options.device.device,
               "preview | printer[=NOMBRE] | disk=ARCHIVO | metafile=BASE (por omisión: "
               "preguntar en una terminal, si no preview)")
      ->type_name("DESTINO");
  r.add_option("--copies", run.options.device.copies, "Número de copias (1 a 999)")
      ->check(CLI::Range(1, 999).description(""))
      ->type_name("N");
  r.add_flag("--landscape", run.options.device.landscape, "Imprime en horizontal");
  r.add_option("--font", run.options.device.font,
               "Letra del reporte CARA[:TAMAÑO] (tamaño de 5 a 14 puntos)")
      ->type_name("LETRA");
  auto* print_flag = r.add_flag("--print", values->print,
                                "Imprime tras la vista previa cuando nadie puede contestar");
  r.add_flag("--no-print", values->no_print, "No imprime tras la vista previa (por omisión)")
      ->excludes(print_flag);
  r.add_option("--preview-dir", run.options.preview_dir,
               "Carpeta del PDF y las páginas de la vista previa")
      ->type_name("CARPETA");
  r.add_option("--lines-csv", run.options.lines_csv,
               "Escribe además cada línea impresa en ARCHIVO (CSV)")
      ->type_name("ARCHIVO");
  r.add_flag("--dry-run", run.options.dry_run,
             "Corrida y reporte completos sin escribir en la base de datos");
  r.add_flag("--quiet", run.options.quiet, "Sin indicador de progreso");
  r.add_option("--lock-wait", run.options.lock_wait_seconds,
               "Espera más larga, en segundos, por un bloqueo de otra sesión (1 a 3600; por "
               "omisión 30)")
      ->check(CLI::Range(1, 3600).description(""))
      ->type_name("SEGUNDOS");
  // A log of the run's reads, for looking into what it asks of its database: not shown in the
  // help.
  r.add_option("--record-reads", run.options.record_reads,
               "Registra cada lectura de la corrida en ARCHIVO")
      ->group("");
  r.add_option("--read-block", run.options.read_block,
               "Empleados leídos juntos por bloque (1 a 5000; 1: cada lectura es una sentencia "
               "propia)")
      ->check(CLI::Range(1, 5000).description(""))
      ->type_name("N");
  auto* replace_flag = r.add_flag("--replace", run.options.replace,
                                  "Retira las novedades que una corrida anterior del período "
                                  "dejó para estos empleados y conceptos, y agrega las nuevas");
  r.add_flag("--again", run.options.again,
             "Agrega las novedades aunque una corrida anterior del período ya las haya dejado")
      ->excludes(replace_flag);
  return [values](std::ostream& out, std::ostream& err) {
    values->run.options.print_answer = values->print && !values->no_print;
    return RunCommand(values->run, out, err);
  };
}

}  // namespace tavir
