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
  if (int status = PositionPeriod(app, request, err); status != 0) return status;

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

}  // namespace

int PositionPeriod(App& app, const RunRequest& request, std::ostream& err) {
  PeriodRequest period{request.tipo, request.clase,   request.ano,    request.mes,
                       request.prd,  request.empresa, request.usuario};
  Status positioned = PositionPeriod(app, period);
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

}  // namespace tavir
