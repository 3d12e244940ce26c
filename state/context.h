// The application's side of a run: the database and its payroll tables with their record
// buffers, the payroll-rules library, the shared globals (GLO, DVX, the response bytes), the
// printer, the desk of the run's dialogs (device choice, progress, message boxes, preview) and
// the options the command line gave. The entry receives it; it is the
// only place where state outlives one routine besides the run state itself.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "outside/base/interrupt.h"
#include "outside/base/status.h"
#include "outside/db/database.h"
#include "outside/db/employee_reads.h"
#include "outside/db/row_queue.h"
#include "outside/db/table.h"
#include "outside/desk/device_dialog.h"
#include "outside/desk/message_box.h"
#include "outside/desk/printer.h"
#include "outside/desk/terminal_desk.h"
#include "outside/payroll/payroll_rules.h"
#include "state/employee_capture.h"
#include "state/payroll_period.h"
#include "state/run_observer.h"
#include "state/run_records.h"
#include "state/test_pause.h"

namespace tavir {

// The payroll tables of the run, each with its record buffer, named as the run names them.
struct PayrollTables {
  explicit PayrollTables(Database& database) : db(database) {}
  Database& db;
#define TAVIR_MEMBER(NAME, Record) Table<Record> NAME{db};
  TAVIR_RUN_TABLES(TAVIR_MEMBER)
#undef TAVIR_MEMBER
};

// The GLO globals of the payroll application that the run reads and writes.
struct Globals {
  PayrollPeriod period;  // GLO:TIPO_NOM, GLO:CLASE_NOM, GLO:ANO, GLO:MES, GLO:PRD
  std::string EMPRESA, USUARIO;
  std::string DRIVERPEGAR = "||";
  std::int32_t FECHA = 0, HORA = 0;
  std::int32_t NUMERO = 0;
  double VALORES = 0, HORAS = 0;
  std::string FILTRADO;
  std::int32_t W_F_CAMBIO = 0;
  std::int32_t TREG = 0;
};

// What the run did, for its closing summary: counted as the employees, lines and novelties pass.
struct RunCounts {
  std::int32_t employees_read = 0;          // selected by the run's statement
  std::int32_t employees_processed = 0;     // with a salary change that counts for the run
  std::int32_t employees_printed = 0;       // with at least one detail line in the report
  std::int32_t lines = 0;                   // detail lines printed
  double lines_total = 0;                   // their adjustments: the report's Total General
  std::int32_t accumulation_novelties = 0;  // novelties of operation 5 (not printed)
  double accumulation_total = 0;
  std::string last_printed;  // the employee of the last detail line
};

// What the command line asked for beyond the period itself.
struct RunOptions {
  DeviceRequest device;
  bool print_answer = false;  // the preview's answer when nobody can be asked
  // A "Disco" file (named on the command line or chosen at the device menu) is written without
  // the print question; not with --no-imprimir.
  bool write_disk_file = true;
  std::string preview_dir;     // empty: this user's preview folder in TMPDIR, reused
  std::string lines_csv;       // empty: no detail-line export
  bool dry_run = false;        // the whole run, nothing written to the database
  bool quiet = false;          // no progress display
  std::string record_reads;    // empty: no log of the run's reads (see outside/read_log.h)
  int lock_wait_seconds = 30;  // the longest wait for a lock another session holds
  // A period whose novelties an earlier run still holds: take those back (replace) or add the
  // novelties again (again). Neither: the run is cancelled.
  bool replace = false;
  bool again = false;
  bool journal_dry_run = true;  // a dry run gets its journal row (not for internal dry runs)
  // Explaining one employee: only that employee is processed, only that concept when given.
  std::string only_employee;
  std::string only_concept;
  // Employees read ahead together (outside/db/employee_reads.h); 1 reads statement by statement.
  std::size_t read_block = 1000;
  // Approval asked for by the configuration (the database's own setting is read by the run too):
  // the run ends pending approval, its novelties kept in the journal and not in NVN.
  bool approval = false;
  // Who runs it, for the journal and the audit trail: the account (or the machine's login), and
  // from where (the page's client address, or "login@host").
  std::string preparer;
  std::string origin;
  // Connections that read the blocks ahead (outside/db/employee_reads.h); 0: as many as help.
  std::size_t readers = 0;
  // Threads that work the employees (employees/employee_workers.h): 1 the run's own alone, 0 as
  // many as the processors the process may use.
  int threads = 0;
};

struct App {
 private:
  // The terminal desk of a command-line run; declared first, so that it exists before `desk`.
  std::unique_ptr<RunDesk> own_desk_;

 public:
  // A run at a command line: the terminal desk on these streams.
  App(Database& database, RunOptions run_options, std::istream* terminal_in, std::ostream& out,
      std::ostream& err, bool progress_terminal)
      : own_desk_(std::make_unique<TerminalDesk>(
            terminal_in, out, err, progress_terminal && !run_options.quiet ? &err : nullptr,
            run_options.print_answer, run_options.write_disk_file)),
        db(database),
        t(database),
        reads(database, run_options.read_block),
        writes(database),
        rules(reads, t.EMP, t.HSL, t.TAG),
        desk(*own_desk_),
        boxes(desk.Boxes()),
        options(std::move(run_options)),
        in(terminal_in),
        out(&out),
        err(&err),
        progress_on_terminal(progress_terminal) {
    // Novelties and trace rows are kept and written by blocks while the queue holds them.
    t.NVN.AddThrough(&writes);
    t.RRU.AddThrough(&writes);
    reads.SetReaders(options.readers);
  }
  // A run whose dialogs another desk holds (a web page); `run_desk` outlives the application.
  App(Database& database, RunOptions run_options, RunDesk& run_desk, std::ostream& out,
      std::ostream& err)
      : db(database),
        t(database),
        reads(database, run_options.read_block),
        writes(database),
        rules(reads, t.EMP, t.HSL, t.TAG),
        desk(run_desk),
        boxes(desk.Boxes()),
        options(std::move(run_options)),
        in(nullptr),
        out(&out),
        err(&err),
        progress_on_terminal(false) {
    t.NVN.AddThrough(&writes);
    t.RRU.AddThrough(&writes);
    reads.SetReaders(options.readers);
  }

  Database& db;
  PayrollTables t;
  EmployeeReads reads;  // the per-employee tables' rows, by blocks or statement by statement
  RowQueue writes;      // the rows added during a block, written when it ends
  PayrollRules rules;
  Globals GLO;
  DeviceGlobals DVX;
  std::uint8_t GLOBALREQUEST = 0;               // the request to the caller; the run makes none (0)
  RunStatus GLOBALRESPONSE = RunStatus::kNone;  // how the run ended, for its caller
  RunDesk& desk;                                // the run's dialogs
  MessageBoxes& boxes;                          // the desk's message boxes
  Printer printer;
  RunOptions options;
  std::istream* in;   // the terminal a person answers on, or null
  std::ostream* out;  // where the run says where its files are
  std::ostream* err;  // stop messages
  bool progress_on_terminal;
  RunCounts counts;
  // Why the finished report did not reach an output the run was asked for; empty when it did.
  std::string undelivered;
  // The watch of Ctrl-C and SIGTERM, told when the run commits; null when nobody watches.
  InterruptWatch* interrupts = nullptr;
  // Replaces the device dialog when set (an embedding application's own dialog); it fills DVX and
  // answers a failure, with its reason, when the choice cannot be used.
  std::function<Status(DeviceGlobals&)> choose_device;
  TestPause test_pause;  // the tests' hook; does nothing unless its variable is set
  // A dry run on a database that cannot be written: the novelties and trace rows are counted and
  // shown but not sent, since the database would refuse them and a dry run keeps none.
  bool writes_withheld = false;
  // Told what the run reports as it goes (trace lines, novelties, lines, formulas), when set.
  RunObserver* observer = nullptr;
  std::int64_t journal_run = 0;  // the run's number in the run journal (0: none yet, or dry)
  // A mark every page header of the report shows ("PENDIENTE DE APROBACIÓN"); empty: none.
  std::string report_mark;
  // A worker thread's application: what the employee's steps give is kept here instead of given
  // (state/employee_capture.h); null in the run's own.
  EmployeeCapture* capture = nullptr;
};

}  // namespace tavir
