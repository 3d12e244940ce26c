#include "run/tavir.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "access/settings.h"
#include "employees/seleccionar_empleados.h"
#include "output/lines_csv.h"
#include "output/metafile_export.h"
#include "output/report_layout.h"
#include "outside/base/dates.h"
#include "outside/base/decimal.h"
#include "outside/base/files.h"
#include "outside/base/stop.h"
#include "outside/desk/run_desk.h"
#include "outside/report/report.h"
#include "run/period_check.h"
#include "run/preparar_corrida.h"
#include "run/report_delivery.h"
#include "run/run_journal.h"
#include "run/stop_messages.h"
#include "run/terminar_corrida.h"
#include "state/run_reads.h"
#include "state/run_state.h"
#include "state/trace_log.h"

namespace tavir {
namespace {

// What the entry owns for one run and releases at its end, whatever way the run ended.
struct RunResources {
  std::string work_dir;  // private folder of the page images
  std::unique_ptr<report::Report> report;
  std::shared_ptr<PlacedFiles> placed;  // page images at their metafile names, until kept
  ProgressDisplay* progress = nullptr;  // the desk's
  std::unique_ptr<LinesCsv> lines;
  std::string preview_dir;
  bool in_transaction = false;
  bool committing = false;  // the commit was sent; a stop now means it failed
  ~RunResources() {
    if (progress) progress->Close();
    if (report) report->Close();
    if (placed) placed->RemoveAll();
    if (lines) (void)lines->Close();
    if (!work_dir.empty()) RemoveTree(work_dir);
  }
};

std::string PeriodKey(const App& app) {
  return PeriodLockKey(app.GLO.period.tipo, app.GLO.period.clase, app.GLO.period.ano,
                       app.GLO.period.mes, app.GLO.period.prd);
}

// The highest novelty ID before the run, so that a stopped run can take back its own novelties
// while the trace rows that explain the stop stay. A refused read stops the run: taken for 0, it
// would have a stopped run take back every novelty of its period, earlier runs' too.
std::int64_t LastNoveltyId(Database& db) {
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query("SELECT MAX(ID) FROM NVN", {}, rows); !e.ok()) {
    StopOnRefusal(e, NvnRecord::kTable);
  }
  if (!rows->Next()) {
    if (Status e = rows->error(); !e.ok()) StopOnRefusal(e, NvnRecord::kTable);
    return 0;
  }
  Value v = rows->Get(0);
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  if (auto* s = std::get_if<std::string>(&v)) return std::atoll(s->c_str());
  return 0;
}

// Takes back the novelties added after `last_id`; none when it is not known (the run stopped
// before it could read it, and so before adding any).
void TakeBackNovelties(App& app, std::optional<std::int64_t> last_id) {
  if (!last_id) return;
  std::vector<Value> params = {Value(*last_id),
                               Value(RTrim(app.GLO.period.tipo)),
                               Value(RTrim(app.GLO.period.clase)),
                               Value(RTrim(app.GLO.period.ano)),
                               Value(RTrim(app.GLO.period.mes)),
                               Value(RTrim(app.GLO.period.prd))};
  (void)app.db.Execute(
      "DELETE FROM NVN WHERE ID > ? AND TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ?"
      " AND PRD = ?",
      params);
}

// Ends the run's transaction: kept whatever way the run ended (a stopped run has taken back its
// novelties first), nothing at all on a dry run.
void EndTransaction(App& app, RunResources& res) {
  if (!res.in_transaction) return;
  res.in_transaction = false;
  if (app.options.dry_run) {
    (void)app.db.Rollback();
    return;
  }
  // A signal during the commit waits for its outcome, which decides what the run then says.
  if (app.interrupts) app.interrupts->EnterCommit();
  res.committing = true;
  Status committed = app.db.Commit();
  if (app.interrupts) {
    app.interrupts->SetPhase(committed.ok() ? InterruptWatch::Phase::kCommitted
                                            : InterruptWatch::Phase::kNothingWritten);
  }
  // Another run of the payroll may read what this one posted from now on.
  app.db.ReleasePosting();
  if (!committed.ok()) StopOnRefusal(committed, "NVN");
  res.committing = false;
  app.test_pause.AfterCommit();
}

// A stored date that is not a date of years 1801 to 9999 reads as no date; the run says so once
// per table and column, whatever way it ended.
void ReportBadDates(App& app) {
  PayrollTables& t = app.t;
#define TAVIR_DATES(NAME, Record) &t.NAME.bad_dates(),
  for (const auto* list : {TAVIR_RUN_TABLES(TAVIR_DATES)}) {
#undef TAVIR_DATES
    for (const std::string& column : *list) {
      app.boxes.Show("", "Fecha no válida en " + column + "; se toma como vacía");
    }
  }
}

PreviewAnswer MostrarVistaPrevia(RunState& rs, App& app, RunResources& res) {
  const PreviewAnswer answer =
      ShowPreview(app, *res.report, res.preview_dir, app.options.lines_csv);
  rs.RUN.Print = answer.print;
  return answer;
}

// The run's setup: the starting status, the tables, the concept list and the run parameters. False
// when the run must end here (a setup check failed; its message was shown).
bool PrepareRun(RunState& rs, App& app) {
  // The run counts as cancelled until every employee has been processed.
  rs.RUN.Status = RunStatus::kCancelled;
  app.GLOBALREQUEST = 0;
  app.GLOBALRESPONSE = RunStatus::kNone;
  rs.RTR_LIST.clear();
  AbrirTablas(rs, app);
  if (Status e = app.rules.LoadConceptParameters(); !e.ok()) StopOnRefusal(e, "VCP");

  rs.RUN.Debug = static_cast<std::uint8_t>(
      ParseWhole(
          ValueOrStop(app.rules.LEERVSV("Frt:Debug", 0, "Ver Generacion Global de Rectroactivo",
                                        "Numerica", "0"),
                      "VSV")) &
      0xFF);
  if (!PrepararCorrida(rs, app)) return false;
  if (rs.RTR_LIST.empty()) {
    app.boxes.Show("En Parametros", "Debe Definir Agrupacion o Concepto ");
    TerminarCorrida(rs, app);
    return false;
  }
  rs.RUN.Fecha = ParseWhole(ValueOrStop(
      app.rules.LEERVSV("Frt:Fecha", 0, "Fecha de Ultimo Salario para Retroactivo", "Fecha", "0"),
      "VSV"));
  rs.RUN.IncRet = Fixed(
      ValueOrStop(app.rules.LEERVSV("Frt:IncRet", 0, "Incluir Empleados Retirados para Retroactivo",
                                    "Alfanumerica", "N"),
                  "VSV"),
      1);
  rs.RUN.SinFAum =
      Fixed(ValueOrStop(
                app.rules.LEERVSV("Frt:SinFAum", 0, "No manejar Fecha de Aumento para Retroactivo",
                                  "Alfanumerica", "N"),
                "VSV"),
            1);
  app.GLO.FECHA = Today();
  app.GLO.HORA = ClockNow();
  return true;
}

// The device choice and the printer set up for it. False when no device was chosen, or an
// output it asks for cannot be had (said).
bool ChooseDevice(RunState& rs, App& app) {
  Status chosen = app.choose_device ? app.choose_device(app.DVX)
                                    : app.desk.ChooseDevice(app.DVX, app.options.device);
  if (!chosen.ok()) StopRun(chosen.text);
  if (IsBlank(app.DVX.PROCESO)) {
    TerminarCorrida(rs, app);
    return false;
  }
  rs.RUN.Status = RunStatus::kCancelled;
  app.GLOBALREQUEST = 0;
  app.GLOBALRESPONSE = RunStatus::kNone;
  SetUpPrinter(app);
  // An output that cannot be had is said now, before any employee, not after the commit.
  std::string caption;
  if (const std::string problem = OutputProblem(app, caption); !problem.empty()) {
    app.boxes.Show(caption, problem + "; la corrida se cancela sin escribir nada");
    TerminarCorrida(rs, app);
    return false;
  }
  return true;
}

// The report's title texts, the progress total and the progress display.
void OpenProgress(RunState& rs, App& app, RunResources& res) {
  rs.LOC.FILTER.clear();
  rs.LOC.TITINF = Fixed("Novedades de Retroactividad ", 60);
  rs.LOC.TPFIL = "Empleado";
  rs.RUN.Done = 0;
  if (!IsBlank(app.t.PRT.rec.AGRUPACION)) {
    rs.LOC.TPFIL = "Agrupacion";
    rs.RUN.Total = static_cast<std::int32_t>(CountRows(app.t.OGR));
  } else {
    rs.RUN.Total = static_cast<std::int32_t>(CountRows(app.t.EMP));
  }

  rs.RUN.Pct = 0;
  res.progress->Open();
  rs.RUN.PctShown = 0;
  res.progress->SetTitle(RTrim(app.t.PRT.rec.DESCRIPCION));
  res.progress->SetUserString("");
  rs.progress = res.progress;
}

// The report opened with the chosen font and orientation, its pages going to the
// run's private folder; and the detail-line export when asked for.
void OpenReport(RunState& rs, App& app, RunResources& res) {
  res.placed = MetafilesInPlace(app);
  if (res.placed && app.interrupts) app.interrupts->RemoveOnInterrupt(res.placed);
  if (Status opened = res.report->Open(ReportFilesIn(res.work_dir, res.placed)); !opened.ok()) {
    StopRun(opened.text);
  }
  if (app.DVX.SLCFONT) {
    report::Font font;
    font.face = RTrim(app.DVX.TYPEFACE);
    font.size = app.DVX.FONTSIZE > 0 ? app.DVX.FONTSIZE : 8;
    font.color = app.DVX.FONTCOLOR;
    font.style = app.DVX.FONTSTYLE;
    res.report->SetFont(font);
  }
  if (app.DVX.LANDSCAPE) res.report->SetLandscape();
  rs.report = res.report.get();
  if (!app.options.lines_csv.empty()) {
    res.lines = std::make_unique<LinesCsv>();
    if (Status opened = res.lines->Open(app.options.lines_csv); !opened.ok()) {
      StopRun(opened.text);
    }
    rs.lines = res.lines.get();
  }
}

// Once the novelties are committed: the last page, the metafile export, the
// preview and the printing.
void FinishReport(RunState& rs, App& app, RunResources& res) {
  EndReport(rs, app, *res.report, res.placed.get());
  if (res.lines) {
    if (Status closed = res.lines->Close(); !closed.ok()) SayLinesNotWritten(app, closed.text);
  }
  // Every selected employee has been processed: the window ends full, whatever the total counted
  // (retired employees and rows of other payrolls are in the table's count too). It keeps that
  // state on screen; the preview speaks on the lines below it.
  res.progress->SetThermometer(100);
  res.progress->Close();
  const PreviewAnswer answer = MostrarVistaPrevia(rs, app, res);
  PrintAndSay(app, rs.RUN.Print, answer.asked, res.report->PdfPath(), res.report->PageCount());
  // The report itself was closed once its last page was ended.
  rs.PreviewImageQueue.clear();
  rs.RTR_LIST.clear();
  TerminarCorrida(rs, app);
}

// After the commit nothing may read as a stopped run: the novelties are posted whatever happens
// to the report, and a failure is a report not delivered.
void DeliverReport(RunState& rs, App& app, RunResources& res) {
  try {
    FinishReport(rs, app, res);
  } catch (const std::exception& e) {
    if (app.undelivered.empty()) {
      app.undelivered = e.what();
    } else {
      app.boxes.Show("", e.what());
    }
    TerminarCorrida(rs, app);
  }
}

// An explanation of one concept keeps only that concept in the list. False (said) when the run
// has no such concept.
bool KeepOnlyConcept(RunState& rs, App& app) {
  const std::string& only = app.options.only_concept;
  if (only.empty()) return true;
  std::erase_if(rs.RTR_LIST,
                [&only](const RtrRecord& row) { return !SameCode(row.CONCEPTO, only); });
  if (!rs.RTR_LIST.empty()) return true;
  app.boxes.Show("En Parametros", "El concepto " + RTrim(only) + " no está en la corrida");
  TerminarCorrida(rs, app);
  return false;
}

// The run from its setup to its end; the entry around it owns the resources and the transaction.
RunOutcome RunSteps(RunState& rs, App& app, RunResources& res, RunJournal& journal,
                    std::int64_t last_id) {
  if (!PrepareRun(rs, app)) return RunOutcome::kCancelled;
  if (!KeepOnlyConcept(rs, app)) return RunOutcome::kCancelled;
  // Paying a period's employees and concepts twice is refused before the first employee.
  if (!journal.GuardDoublePay(rs)) {
    TerminarCorrida(rs, app);
    return RunOutcome::kCancelled;
  }
  if (!ChooseDevice(rs, app)) return RunOutcome::kCancelled;
  if (!OutputsClearOfDatabase(app, res.preview_dir)) {
    TerminarCorrida(rs, app);
    return RunOutcome::kCancelled;
  }
  OpenProgress(rs, app, res);
  OpenReport(rs, app, res);
  rs.kept_lines = &journal;
  SeleccionarEmpleados(rs, app);
  // The procedure goes on after a refused novelty; a run without all of its novelties must not
  // be posted as complete, nor one whose report could not be written.
  if (rs.failed_novelties > 0) StopRun(FailedNovelties(rs), rs.failed_novelty_fault);
  if (const Status& error = res.report->Error(); !error.ok()) {
    StopRun("No se pudo escribir el reporte: " + error.text);
  }
  rs.RUN.Status = RunStatus::kCompleted;
  journal.Complete(rs, last_id);
  EndTransaction(app, res);
  DeliverReport(rs, app, res);
  return RunOutcome::kCompleted;
}

// Before anything else: the report, the progress display and the preview prepared; nothing shown
// yet. False when the private folder of the pages cannot be made (said).
bool PrepareResources(RunState& rs, App& app, RunResources& res) {
  rs.RUN.Print = true;
  res.work_dir = MakePrivateTempDir("tavir-pages");
  if (res.work_dir.empty()) {
    app.boxes.Show("", "No se puede crear una carpeta temporal para las páginas del reporte");
    return false;
  }
  if (app.interrupts) app.interrupts->RemoveOnInterrupt(res.work_dir);
  res.report = std::make_unique<report::Report>(MakeRetroReportLayout(rs, app));
  res.progress = &app.desk.Progress();
  res.preview_dir = PreviewFolder(app);
  return true;
}

// One run per payroll period at a time: a second run of the same period writes nothing. False
// (said) when another run holds the period.
bool LockPeriod(App& app) {
  if (app.db.TryLockPeriod(PeriodKey(app))) return true;
  app.boxes.Show("En Parametros", "Ya hay una Generación de Retroactivo en curso para el período " +
                                      RTrim(app.GLO.period.tipo) + " " +
                                      RTrim(app.GLO.period.clase) + " " +
                                      RTrim(app.GLO.period.ano) + "/" + RTrim(app.GLO.period.mes) +
                                      "/" + RTrim(app.GLO.period.prd));
  app.GLOBALRESPONSE = RunStatus::kCancelled;
  return false;
}

// A run that posts waits, bounded by the lock wait, until no other run posts for its employees:
// its reads then see what every earlier run posted. False (said, with the outcome set) when the
// wait ran out. A dry run posts nothing.
bool LockPosting(App& app, RunOutcome& outcome) {
  if (app.options.dry_run) return true;
  const Status e = app.db.LockPosting(PostingLockKey(app.GLO.period.tipo, app.GLO.period.clase),
                                      !IsBlank(app.t.PRT.rec.AGRUPACION));
  if (e.ok()) return true;
  app.boxes.Show("", CannotStart(e, app));
  app.GLOBALRESPONSE = RunStatus::kCancelled;
  outcome = static_cast<RunOutcome>(CannotStartStatus(e));
  return false;
}

// A period that the payroll calendar does not hold is refused before anything is locked or
// written; one given without its leading zeros becomes the calendar's code.
bool CheckPeriod(App& app) {
  std::string message;
  switch (ResolvePeriod(app, message)) {
    case PeriodCheck::kFound:
      return true;
    case PeriodCheck::kNotInCalendar:
      app.boxes.Show("En Parametros", message);
      break;
  }
  app.GLOBALRESPONSE = RunStatus::kCancelled;
  return false;
}

// The run transaction begun and the database's writes checked, before the first employee. A dry
// run on a database that cannot be written goes on without sending its writes. False (said, with
// the outcome set) when the run cannot start.
bool BeginRun(App& app, RunResources& res, RunOutcome& outcome) {
  Status e = app.db.Begin();
  if (e.ok()) {
    res.in_transaction = true;
    e = ProbeWrites(app.db);
    if (!e.ok() && e.fault == Fault::kReadOnly && app.options.dry_run) {
      app.writes_withheld = true;
      e = Status::Ok();
    }
  }
  if (e.ok()) return true;
  if (res.in_transaction) {
    res.in_transaction = false;
    (void)app.db.Rollback();
  }
  app.boxes.Show("", CannotStart(e, app));
  app.GLOBALRESPONSE = RunStatus::kCancelled;
  outcome = static_cast<RunOutcome>(CannotStartStatus(e));
  return false;
}

// Ends a run that writes no novelty: the ones it added are taken back and the journal keeps the
// run's row with `status` and nothing else of it; the trace rows stay. A commit that fails may
// leave its transaction open, and nothing of it may stay.
void EndWithoutNovelties(RunState& rs, App& app, RunResources& res, RunJournal& journal,
                         std::optional<std::int64_t> last_id, const char* status) {
  if (res.in_transaction) {
    TakeBackNovelties(app, last_id);
    journal.EndWithout(rs, status);
  }
  try {
    EndTransaction(app, res);
  } catch (const RunStopped&) {
    res.committing = true;
  }
  if (res.committing) (void)app.db.Rollback();
  journal.RecordDryRun(rs, status);
  app.journal_run = journal.run();
}

// The stop said as one: the stop's message, where the run was when a statement was refused, and
// the closing line; the run's novelties taken back and its trace rows kept.
RunOutcome EndStoppedRun(RunState& rs, App& app, RunResources& res, RunJournal& journal,
                         const RunStopped& stop, std::optional<std::int64_t> last_id) {
  app.boxes.Show("", stop.what());
  if (stop.refusal()) app.boxes.Show("", WhereStopped(rs, stop));
  // The novelties of a stopped run would be paid, and paid again by the re-run: they are taken
  // back, and the trace rows that explain the stop stay.
  EndWithoutNovelties(rs, app, res, journal, last_id, kRunStopped);
  app.boxes.Show("", StoppedNothingWritten(stop.fault(), app));
  app.GLOBALRESPONSE = RunStatus::kCancelled;
  return RunOutcome::kStopped;
}

// A refused read before the run transaction (the payroll calendar): said as a stop, with nothing
// begun and nothing written.
RunOutcome EndStoppedBeforeRun(RunState& rs, App& app, const RunStopped& stop) {
  app.boxes.Show("", stop.what());
  if (stop.refusal()) app.boxes.Show("", WhereStopped(rs, stop));
  app.boxes.Show("", StoppedNothingWritten(stop.fault(), app));
  app.GLOBALRESPONSE = RunStatus::kCancelled;
  return RunOutcome::kStopped;
}

// The person watching cancelled before the novelties were committed: none stays, and the journal
// keeps the run's row as cancelled.
RunOutcome EndCancelledRun(RunState& rs, App& app, RunResources& res, RunJournal& journal,
                           std::optional<std::int64_t> last_id) {
  EndWithoutNovelties(rs, app, res, journal, last_id, kRunCancelled);
  app.boxes.Show("", "Corrida cancelada: no se escribió nada en la base de datos");
  app.GLOBALRESPONSE = RunStatus::kCancelled;
  return RunOutcome::kCancelled;
}

// Approval in force (the configuration's or the database's own setting): the run will end
// pending approval and every page of its report says so. A dry run posts nothing and needs no
// approval; every page of its report says that nothing was posted. A refused read of the setting
// stops the run (thrown).
void ReadApproval(App& app) {
  if (app.options.dry_run) {
    app.options.approval = false;
    app.report_mark = kDryRunMark;
    return;
  }
  if (!app.options.approval) {
    app.options.approval = ValueOrStop(ApprovalSetting(app.db), "TAVIR_SETTINGS");
  }
  if (app.options.approval) app.report_mark = kPendingApprovalMark;
}

RunOutcome RunWithResources(App& app) {
  RunState rs;
  RunResources res;
  try {
    ReadApproval(app);
  } catch (const RunStopped& stop) {
    return EndStoppedBeforeRun(rs, app, stop);
  }
  if (!PrepareResources(rs, app, res)) return RunOutcome::kStopped;
  try {
    if (!CheckPeriod(app)) return RunOutcome::kCancelled;
  } catch (const RunStopped& stop) {
    return EndStoppedBeforeRun(rs, app, stop);
  }
  if (!LockPeriod(app)) return RunOutcome::kCancelled;
  RunOutcome not_started = RunOutcome::kStopped;
  if (!LockPosting(app, not_started)) return not_started;
  // However the run ends, other runs of the payroll may post again.
  struct PostingRelease {
    Database& db;
    ~PostingRelease() { db.ReleasePosting(); }
  } release{app.db};
  if (!BeginRun(app, res, not_started)) return not_started;
  RunJournal journal(app);
  std::optional<std::int64_t> last_id;
  try {
    last_id = LastNoveltyId(app.db);
    journal.Open();
    app.journal_run = journal.run();
    if (app.interrupts) app.interrupts->SetReportAgain(HowToGetTheReportAgain(app));
    RunOutcome outcome = RunSteps(rs, app, res, journal, *last_id);
    if (outcome != RunOutcome::kCompleted && res.in_transaction) {
      journal.EndWithout(rs, kRunCancelled);
    }
    EndTransaction(app, res);
    journal.RecordDryRun(rs, outcome == RunOutcome::kCompleted ? kRunDry : kRunCancelled);
    app.journal_run = journal.run();
    if (outcome == RunOutcome::kCompleted && !app.undelivered.empty()) {
      return RunOutcome::kNotDelivered;
    }
    return outcome;
  } catch (const RunStopped& stop) {
    return EndStoppedRun(rs, app, res, journal, stop, last_id);
  } catch (const RunCancelled&) {
    return EndCancelledRun(rs, app, res, journal, last_id);
  }
}

}  // namespace

RunOutcome TAVIR(App& app) {
  app.db.SetLockWait(app.options.lock_wait_seconds * 1000, [&app](const std::string& what) {
    // Said while the database waits: nobody is asked to answer it.
    app.boxes.Tell("", WaitingFor(what, app.options.lock_wait_seconds));
  });
  RunOutcome outcome = RunWithResources(app);
  ReportBadDates(app);
  return outcome;
}

}  // namespace tavir
