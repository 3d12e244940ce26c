#include "cli/run_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "access/machine_login.h"
#include "access/settings.h"
#include "cli/command_help.h"
#include "cli/option_table.h"
#include "cli/sheet_exports.h"
#include "journal/journal_queries.h"
#include "journal/reversal.h"
#include "outside/base/decimal.h"
#include "outside/base/files.h"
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

// A run that replaced an earlier one says which, and how many of its novelties it took back.
void SayWhatWasReplaced(Database& db, std::int64_t id, const NumberStyle& style,
                        std::ostream& out) {
  JournalRun run;
  if (id == 0) return;
  StatusOr<bool> found = LoadRun(db, id, run);
  if (!found.ok() || !*found || run.rec.REF_RUN == 0) return;
  out << "Reemplaza la corrida " << run.rec.REF_RUN << ": " << Count(run.rec.GONE, style)
      << " de sus novedades retiradas de NVN, en la misma transacción\n";
}

// Who runs the period: the machine's login; with approval in force, the TAVIR account it names,
// which needs the preparador or aprobador role. 0, or (said) the exit status 1.
int WhoRuns(Database& db, RunOptions& options, std::ostream& err) {
  const Actor actor = MachineActor();
  options.preparer = actor.name;
  options.origin = actor.origin;
  StatusOr<bool> approval = ApprovalInForce(db, options.approval);
  if (!approval.ok()) {
    err << "No se pueden leer los ajustes de la base de datos: " << approval.status().text << '\n';
    return 1;
  }
  if (!*approval) return 0;
  StatusOr<Account> account =
      CommandLineAccount(db, options.dry_run ? Right::kDryRun : Right::kRun);
  if (!account.ok()) {
    err << account.status().text << " (la aprobación de las corridas está exigida)\n";
    return 1;
  }
  options.preparer = account->name;
  options.approval = !options.dry_run;
  return 0;
}

int Run(const RunRequest& request, std::ostream& out, std::ostream& err) {
  // A malformed device or an export file that cannot be written stops the command before the run.
  RunOptions options = request.options;
  options.write_disk_file = request.write_disk_file;
  bool asks_print = true;
  {
    DeviceGlobals scratch;
    if (Status device = O_GETDEV(scratch, options.device, nullptr, nullptr); !device.ok()) {
      err << device.text << '\n';
      return 1;
    }
    WarnOfMissingFace(scratch, err);
    // The file was named on the command line: it is what the clerk asked for, so no question.
    if (SameText(scratch.DESTINO, "Disco") && request.write_disk_file) {
      options.print_answer = true;
      asks_print = false;
    }
  }
  // Asked of the file system without opening the file: it may name the database's own file,
  // which is refused once the database is open, and must never get a descriptor of ours.
  if (const std::string& lines = request.options.lines_csv; !lines.empty()) {
    if (Status can = CanWriteFile(lines, "el archivo de líneas"); !can.ok()) {
      err << "Archivo de líneas: " << can.text << '\n';
      return 1;
    }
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
  if (int status = WhoRuns(*db, options, err); status != 0) return status;
  const bool terminal_in = isatty(STDIN_FILENO) == 1;
  const bool terminal_err = isatty(STDERR_FILENO) == 1;
  App app(*db, options, terminal_in && asks_print ? &std::cin : nullptr, out, err, terminal_err);
  // The run's number is known once its journal row is open; the run then names it here.
  InterruptWatch interrupts(request.options.dry_run, HowToGetTheReportAgain(app));
  app.interrupts = &interrupts;
  if (int status = PositionPeriod(app, request, err); status != 0) return status;

  RunOutcome outcome = TAVIR(app);
  if (app.journal_run != 0) out << "Corrida " << app.journal_run << '\n';
  if (outcome == RunOutcome::kCompleted || outcome == RunOutcome::kNotDelivered) {
    out.flush();
    out << ClosingSummary(app, StyleOf(request.style)) << '\n';
    SayWhatWasReplaced(*db, app.journal_run, StyleOf(request.style), out);
  }
  if (outcome == RunOutcome::kNotDelivered) {
    out.flush();
    err << NotDeliveredMessage(app, app.undelivered, request.options.dry_run) << '\n';
  }
  return static_cast<int>(outcome);
}

constexpr const char* kRunFooter =
    "Destino por omisión: sin --destino, con una terminal se pregunta; sin terminal, pantalla\n"
    "(la vista previa). disco=ARCHIVO, o Disco en el menú, escribe el PDF en ARCHIVO sin\n"
    "preguntar (salvo con --no-imprimir); impresora imprime al confirmar la vista previa: con\n"
    "--imprimir, o contestando s. La vista previa queda en --carpeta-vista (por omisión, una\n"
    "carpeta de este usuario en TMPDIR que cada corrida reemplaza).";

// The run's request as its options fill it; the print answer is made of two flags.
struct RunOptionValues {
  RunRequest run;
  bool print = false, no_print = false;
};

}  // namespace

bool NamesDiskFile(const DeviceRequest& device) {
  DeviceGlobals scratch;
  return O_GETDEV(scratch, device, nullptr, nullptr).ok() && SameText(scratch.DESTINO, "Disco");
}

PeriodRequest PeriodOf(const RunRequest& request) {
  return PeriodRequest{{request.tipo, request.clase, request.ano, request.mes, request.prd},
                       request.empresa,
                       request.usuario};
}

int PositionPeriod(App& app, const RunRequest& request, std::ostream& err) {
  Status positioned = PositionPeriod(app, PeriodOf(request));
  if (positioned.ok()) return 0;
  err << positioned.text << '\n';
  return PositionFailureStatus(positioned);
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

void AddPeriodOptions(CLI::App& command, RunRequest& run, bool required) {
  auto* tipo = command.add_option("--tipo", run.tipo, "Tipo de nómina")->type_name("TIPO");
  auto* clase = command.add_option("--clase", run.clase, "Clase de nómina")->type_name("CLASE");
  auto* ano = command.add_option("--año,--ano", run.ano, "Año del período")->type_name("AÑO");
  auto* mes = command.add_option("--mes", run.mes, "Mes del período")->type_name("MES");
  auto* prd =
      command.add_option("--prd", run.prd, "Período (del calendario CPR)")->type_name("PERÍODO");
  if (!required) return;
  for (CLI::Option* o : {tipo, clase, ano, mes, prd}) o->required();
}

void AddDeviceOptions(CLI::App& command, RunOptions& options, bool* print, bool* no_print) {
  FixedValues(command.add_option("--destino,--device", options.device.device,
                                 "pantalla | impresora[=NOMBRE] | disco=ARCHIVO | "
                                 "metarchivo=BASE; preview, printer, disk y metafile valen igual"),
              {"pantalla", "impresora", "impresora=", "disco=", "metarchivo="})
      ->type_name("DESTINO");
  command.add_option("--copias,--copies", options.device.copies, "Número de copias (1 a 999)")
      ->check(CLI::Range(1, 999).description(""))
      ->type_name("N");
  auto* print_flag = command.add_flag(
      "--imprimir,--print", *print,
      "Imprime tras la vista previa cuando nadie puede contestar (no junto con --no-imprimir)");
  command
      .add_flag("--no-imprimir,--no-print", *no_print,
                "No imprime tras la vista previa (por omisión, salvo con disco=ARCHIVO)")
      ->excludes(print_flag);
  command
      .add_option("--carpeta-vista,--preview-dir", options.preview_dir,
                  "Carpeta del PDF y las páginas de la vista previa")
      ->type_name("CARPETA");
}

CommandAction AddRunCommand(CLI::App& r) {
  auto values = std::make_shared<RunOptionValues>();
  RunRequest& run = values->run;
  run.usuario = LoginName();
  r.footer(std::string(kRunFooter) + "\n\n" + kExitStatuses);
  AddDbOption(r, run.db);
  AddPeriodOptions(r, run, true);
  r.add_option("--empresa", run.empresa, "Empresa del encabezado del reporte");
  r.add_option("--usuario", run.usuario,
               "Usuario del encabezado del reporte (por omisión: el de la sesión)")
      ->type_name("USUARIO");
  AddDeviceOptions(r, run.options, &values->print, &values->no_print);
  r.add_flag("--horizontal,--landscape", run.options.device.landscape, "Imprime en horizontal");
  r.add_option("--letra,--font", run.options.device.font,
               "Letra del reporte: su nombre y, tras dos puntos, su tamaño de 5 a 14 puntos (por "
               "ejemplo \"DejaVu Sans Mono:9\")")
      ->type_name("NOMBRE[:TAMAÑO]");
  AddPaperOption(r, run.options.device.paper);
  r.add_option("--lineas-csv,--lines-csv", run.options.lines_csv,
               "Escribe además cada línea impresa en ARCHIVO (CSV)")
      ->type_name("ARCHIVO");
  r.add_flag("--prueba,--dry-run", run.options.dry_run,
             "Corrida y reporte completos sin escribir en la base de datos");
  r.add_flag("--silencio,--quiet", run.options.quiet, "Sin indicador de progreso");
  r.add_option("--espera-bloqueo,--lock-wait", run.options.lock_wait_seconds,
               "Espera más larga, en segundos, por un bloqueo de otra sesión (1 a 3600; por "
               "omisión 30)")
      ->check(CLI::Range(1, 3600).description(""))
      ->type_name("SEGUNDOS");
  // A log of the run's reads, for looking into what it asks of its database: not shown in the
  // help.
  r.add_option("--record-reads", run.options.record_reads,
               "Registra cada lectura de la corrida en ARCHIVO")
      ->group("");
  r.add_option("--bloque-lectura,--read-block", run.options.read_block,
               "Empleados leídos juntos por bloque (1 a 5000; 1: cada lectura es una sentencia "
               "propia)")
      ->check(CLI::Range(1, 5000).description(""))
      ->type_name("N");
  r.add_option("--lectores", run.options.readers,
               "Conexiones que leen por adelantado los bloques de empleados (1 a 8; por "
               "omisión, una por cada cuatro procesadores, hasta 4, y al menos 2 en PostgreSQL)")
      ->check(CLI::Range(1, 8).description(""))
      ->type_name("N");
  r.add_option("--hilos", run.options.threads,
               "Hilos que calculan los empleados (1 a 256; 1: solo el de la corrida; por "
               "omisión, uno por procesador que el proceso puede usar)")
      ->check(CLI::Range(1, 256).description(""))
      ->type_name("N");
  auto* replace_flag =
      r.add_flag("--reemplazar,--replace", run.options.replace,
                 "Retira las novedades que una corrida anterior del período dejó para estos "
                 "empleados y conceptos, y agrega las nuevas (no junto con --de-nuevo)");
  r.add_flag("--de-nuevo,--again", run.options.again,
             "Agrega las novedades aunque una corrida anterior del período ya las haya dejado")
      ->excludes(replace_flag);
  r.add_flag("--aprobacion,--aprobación", run.options.approval,
             "La corrida queda pendiente de aprobación aunque la base de datos no lo exija (la "
             "clave aprobacion del archivo de configuración; el ajuste de la base de datos la "
             "exige también)");
  AddStyleOption(r, run.style);
  return [values](std::ostream& out, std::ostream& err) {
    RunRequest request = values->run;
    request.options.print_answer = values->print && !values->no_print;
    // A file named on the command line is written without the print question, unless told not.
    request.write_disk_file = !values->no_print;
    return RunCommand(request, out, err);
  };
}

}  // namespace tavir
