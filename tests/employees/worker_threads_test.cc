// The employees worked on several threads (--hilos) give the run that one thread gives: the same
// novelties (NVN rows, numbered alike), detail lines, trace rows, report text, journal blocks of
// printed lines and of posted novelties, messages and exit status, with 1, 8 and every thread,
// by blocks and statement by statement, on both backends; on the demo payroll, on a payroll with
// ties in every ordered read, on one whose traced vacation history shows the span of the employee
// before, on the bench payrolls of 1,000 and 10,000 employees; and when a novelty or a read is
// refused in the middle, or the run is interrupted, the run stops with the same message, at the
// same employee, and writes nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "demo/demo_data.h"
#include "support/background_run.h"
#include "support/e2e.h"
#include "support/pdf_text.h"
#include "support/ties_payroll.h"

namespace tavir::testing {
namespace {

// The fixtures' period.
const std::vector<std::string> kPeriod = {"Q", "1", "2024", "07", "1"};

// What a run leaves: its status, messages, novelties, detail lines, trace rows, report text and
// journal blocks.
struct RunOutput {
  int status = -1;
  std::string err;
  RowList novelties;
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> trace;
  std::vector<std::string> report;
  RowList journal_lines, journal_novelties;
};

void ExpectSame(const RunOutput& got, const RunOutput& want) {
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(WithoutWaits(got.err), WithoutWaits(want.err));
  EXPECT_EQ(got.novelties.size(), want.novelties.size());
  EXPECT_TRUE(got.novelties == want.novelties);
  EXPECT_TRUE(got.lines == want.lines);
  EXPECT_EQ(got.trace.size(), want.trace.size());
  EXPECT_TRUE(got.trace == want.trace);
  EXPECT_EQ(got.report.size(), want.report.size());
  EXPECT_TRUE(got.report == want.report);
  EXPECT_TRUE(got.journal_lines == want.journal_lines);
  EXPECT_TRUE(got.journal_novelties == want.journal_novelties);
}

// The report's pages without the hour of the run, which is the one thing that differs.
std::vector<std::string> ReportText(const std::string& preview_dir) {
  static const std::regex kHour("Hora :( *)[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}");
  std::vector<std::string> pages = PdfPages(preview_dir + "/Novedades de Retroactividad.pdf");
  for (std::string& page : pages) page = std::regex_replace(page, kHour, "Hora :$1");
  return pages;
}

// Runs the period with `extra` and takes back what the run wrote, for the next run.
RunOutput RunAndTakeBack(E2eDb& db, std::vector<std::string> extra,
                         const std::vector<std::string>& period, bool report) {
  extra.push_back("--again");
  RunResult r = RunPeriod(db, extra, period);
  RunOutput out;
  out.status = r.status;
  out.err = r.err;
  out.novelties = NoveltyRows(db);
  out.lines = ReadLinesCsv(r.lines_csv).rows;
  out.trace = TraceLines(db);
  if (report) out.report = ReportText(r.preview_dir);
  const std::string run = "(SELECT MAX(ID) FROM JRN)";
  out.journal_lines =
      db.Rows("SELECT BLOCK, LINE_COUNT, ZCSV FROM JLN WHERE RUN = " + run + " ORDER BY BLOCK");
  out.journal_novelties =
      db.Rows("SELECT BLOCK, ROW_COUNT, ZROWS FROM JNR WHERE RUN = " + run + " ORDER BY BLOCK");
  db.Exec("DELETE FROM NVN; DELETE FROM RRU;");
  return out;
}

// Runs with one thread, then with 8 and with every thread (the default), `extra` on all: each
// must be the run of one thread. Gives that run. Without `report`, the report's text is left
// out (reading a large report back takes long).
RunOutput ExpectSameOnEveryThreadCount(E2eDb& db, const std::vector<std::string>& extra,
                                       const std::vector<std::string>& period = kPeriod,
                                       bool report = true) {
  std::vector<std::string> one = extra;
  one.insert(one.end(), {"--hilos", "1"});
  const RunOutput single = RunAndTakeBack(db, one, period, report);
  for (const char* threads : {"8", ""}) {
    SCOPED_TRACE(*threads ? std::string("--hilos ") + threads : "every thread");
    std::vector<std::string> more = extra;
    if (*threads) more.insert(more.end(), {"--hilos", threads});
    ExpectSame(RunAndTakeBack(db, more, period, report), single);
  }
  return single;
}

// Six employees like E1 of the base payroll (its concept of vacation days, from the vacation
// history, with its trace on): E1 and E4 took a vacation in the window, E3 one before it, E2, E5
// and E6 none. The trace of the vacation history shows the span of the last vacation found, so
// E2's and E3's show E1's, and E5's and E6's show E4's: the one outcome that depends on the
// employee before.
std::string VacationHistoryPayroll() {
  std::string sql = kBasePayroll;
  const char* names[] = {"Alba", "Bravo", "Cruz", "Diaz", "Esteban", "Fuentes"};
  for (int k = 1; k <= 6; ++k) {
    const std::string e = "'E" + std::to_string(k) + "'";
    if (k > 1) {
      sql +=
          "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, Estado, "
          "F_ANTIGUEDAD, F_CAMBIO) VALUES (" +
          e + ", '" + names[k - 1] + "', 'Nombre', 'Q', '1', '', '2020-01-01', '2024-06-16');";
      sql += "INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES (" + e +
             ", '2023-01-01', 3000), (" + e + ", '2024-06-16', " + std::to_string(3500 + k * 20) +
             ");";
    }
  }
  sql += R"sql(
    INSERT INTO HVA (EMPLEADO, ANO, F_Sal_R, F_Reg_R) VALUES
      ('E1', '2024', '2024-06-03', '2024-06-10'), ('E3', '2023', '2023-03-01', '2023-03-15'),
      ('E4', '2024', '2024-06-20', '2024-06-27');
  )sql";
  sql += ConceptParams(
      "R100",
      {{"Frt:TpRtr", "V"}, {"Frt:VerFecHVA", "S"}, {"Frt:Debug", "1"}, {"Frt:ValFVac", "S"}});
  sql += RunParams({{"Frt:Debug", "1"}});
  return sql;
}

// The demo's payroll of `employees` (the bench builds its payrolls the same way), its trace
// switched on or off; gives its period.
std::vector<std::string> FillDemo(E2eDb& db, int employees, bool trace) {
  DemoSize size;
  size.employees = employees;
  DemoPeriod period;
  const Status e = BuildDemoDatabase(db.db(), size, &period);
  EXPECT_TRUE(e.ok()) << e.text;
  if (trace) {
    db.Exec(
        "UPDATE VSV SET VALOR = '1' WHERE CLAVE = 'Frt:Debug';"
        "DELETE FROM VCP WHERE CLAVE = 'Frt:Debug';"
        "INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) SELECT DISTINCT CONCEPTO, 'Frt:Debug', '1'"
        " FROM VCP;");
  }
  return {period.tipo, period.clase, period.ano, period.mes, period.prd};
}

class WorkerThreads : public E2eTest {};

TEST_P(WorkerThreads, EveryThreadCountGivesTheRunOfOneOnSmallPayrolls) {
  struct Payroll {
    const char* name;
    int employees;  // 0: the fixture's own
    std::string fixture;
  };
  const Payroll kPayrolls[] = {{"ties", 0, TiesPayroll()},
                               {"vacation history", 0, VacationHistoryPayroll()},
                               {"demo, traced", 60, ""},
                               {"bench payroll of 1,000, traced", 1000, ""}};
  for (const Payroll& p : kPayrolls) {
    SCOPED_TRACE(p.name);
    E2eDb db(GetParam());
    std::vector<std::string> period = kPeriod;
    if (p.employees > 0) {
      period = FillDemo(db, p.employees, true);
    } else {
      db.Exec(p.fixture);
    }
    // By blocks of 1,000, of 2 (the first block's employees learn the reads, the next ones' are
    // at hand) and statement by statement.
    RunOutput single;
    // The payroll of 1,000 statement by statement and in one block only: with every trace line
    // it is the slowest.
    std::vector<const char*> blocks = {"1000", "2", "1"};
    if (p.employees >= 1000) blocks = {"1000", "1"};
    for (const char* block : blocks) {
      SCOPED_TRACE(std::string("--bloque-lectura ") + block);
      const RunOutput run = ExpectSameOnEveryThreadCount(db, {"--bloque-lectura", block}, period);
      ASSERT_EQ(run.status, 0) << run.err;
      ASSERT_FALSE(run.novelties.empty());
      ASSERT_FALSE(run.trace.empty());
      ASSERT_FALSE(run.report.empty());
      if (single.status < 0) {
        single = run;
      } else {
        ExpectSame(run, single);
      }
    }
  }
}

// The vacation history's trace shows the span of the employee before where the employee's own
// rows give none: E2 and E3 show E1's (3 to 9 June), E5 and E6 show E4's.
TEST_P(WorkerThreads, TracedVacationSpanOfTheEmployeeBeforeIsKept) {
  db().Exec(VacationHistoryPayroll());
  const RunOutput run = ExpectSameOnEveryThreadCount(db(), {"--bloque-lectura", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  int shown_from_before = 0;
  for (const std::string& line : run.trace) {
    shown_from_before += line.find("03.06.2024") != std::string::npos &&
                         line.find("09.06.2024") != std::string::npos;
  }
  // E1's own line and those of E2 and E3 (each with its vacation-history trace).
  EXPECT_GE(shown_from_before, 3);
}

// A novelty of E3 refused in the middle of a block: the same messages, status and rows.
TEST_P(WorkerThreads, RefusedNoveltyStopsAsWithOneThread) {
  db().Exec(TiesPayroll());
  db().RefuseInserts("NVN", "NEW.EMPLEADO = 'E3' AND NEW.CONCEPTO = 'S3'", "novedad rechazada");
  for (const char* block : {"1000", "2"}) {
    SCOPED_TRACE(block);
    const RunOutput run = ExpectSameOnEveryThreadCount(db(), {"--bloque-lectura", block});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("Error novedad rechazada - "), std::string::npos) << run.err;
    EXPECT_TRUE(run.novelties.empty());
  }
}

// A read of a per-employee table refused at E5 (a view whose expression fails on E5's rows): the
// block goes statement by statement and the run stops at E5, as with one thread.
TEST_P(WorkerThreads, RefusedReadStopsAtTheSameEmployeeAsWithOneThread) {
  db().Exec(TiesPayroll());
  db().Exec("DELETE FROM EMR WHERE F_RETIRO = '2001-09-30'; ALTER TABLE EMR RENAME TO EMR_DATOS;");
  const std::string failing = GetParam() == "sqlite"
                                  ? "abs(-9223372036854775807 - (length(EMPLEADO) - 1))"
                                  : "(1 / (length(EMPLEADO) - 2))::text::date";
  db().Exec("CREATE VIEW EMR AS SELECT EMPLEADO, CASE WHEN EMPLEADO = 'E5' THEN " + failing +
            " ELSE F_ANTIGUEDAD END AS F_ANTIGUEDAD, F_RETIRO FROM EMR_DATOS;");
  for (const char* block : {"1000", "2"}) {
    SCOPED_TRACE(block);
    const RunOutput run = ExpectSameOnEveryThreadCount(db(), {"--bloque-lectura", block});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("empleado E5"), std::string::npos) << run.err;
    EXPECT_TRUE(run.novelties.empty());
  }
}

// The salary history of one employee in the middle of the payroll cannot be read: the run stops
// there, with the same message, whatever the threads. By blocks of 40, and in one block of 600,
// where the employee is further into its block than the workers may run ahead of the run's
// thread (their slots are used again), early and late in it.
TEST_P(WorkerThreads, UnreadableSalaryHistoryStopsAsWithOneThread) {
  const std::vector<std::string> period = FillDemo(db(), 600, false);
  for (const char* offset : {"150", "530"}) {
    SCOPED_TRACE(std::string("employee at ") + offset);
    const std::string employee = db().One(
        "SELECT EMPLEADO FROM EMP WHERE RTRIM(Estado) = '' ORDER BY APELLIDO, EMPLEADO LIMIT 1 "
        "OFFSET " +
        std::string(offset));
    db().BreakSalaryHistoryOf(employee);
    for (const char* block : {"40", "1000"}) {
      SCOPED_TRACE(std::string("--bloque-lectura ") + block);
      const RunOutput run = ExpectSameOnEveryThreadCount(db(), {"--bloque-lectura", block}, period);
      EXPECT_EQ(run.status, 3) << run.err;
      EXPECT_NE(run.err.find("empleado " + employee), std::string::npos) << run.err;
      EXPECT_TRUE(run.novelties.empty());
    }
    db().Exec(std::string("DROP VIEW HSL;") +
              (db().backend() == "sqlite" ? "" : "DROP FUNCTION hsl_rechazar(DATE);") +
              "ALTER TABLE HSL_DATOS RENAME TO HSL;");
  }
}

// Ctrl-C midway: the same line, the same status, nothing written, whatever the threads.
TEST_P(WorkerThreads, InterruptedRunEndsAsWithOneThread) {
  const std::vector<std::string> period = FillDemo(db(), 300, false);
  std::vector<std::string> err_of;
  // One thread, 8 and every thread (no --hilos).
  for (const char* threads : {"1", "8", ""}) {
    SCOPED_TRACE(threads);
    std::vector<std::string> args = {"run",
                                     "--db",
                                     db().uri(),
                                     "--tipo",
                                     period[0],
                                     "--clase",
                                     period[1],
                                     "--ano",
                                     period[2],
                                     "--mes",
                                     period[3],
                                     "--prd",
                                     period[4],
                                     "--quiet",
                                     "--device",
                                     "preview",
                                     "--no-print",
                                     "--preview-dir",
                                     db().dir() + "/preview",
                                     "--bloque-lectura",
                                     "50"};
    if (*threads) args.insert(args.end(), {"--hilos", threads});
    BackgroundRun run(args, 120, db().dir());
    ASSERT_TRUE(run.WaitUntilPaused()) << run.Err();
    run.Signal(SIGINT);
    run.Continue();
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << run.Err();
    EXPECT_EQ(WEXITSTATUS(status), 130);
    err_of.push_back(WithoutWaits(run.Err()));
    if (db().backend() == "postgresql") {
      for (int i = 0;
           i < 1000 && db().One("SELECT COUNT(*) FROM pg_stat_activity WHERE datname ="
                                " current_database() AND pid <> pg_backend_pid()") != "0";
           ++i) {
        usleep(10000);
      }
    }
    EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "0");
  }
  EXPECT_EQ(err_of[1], err_of[0]);
  EXPECT_EQ(err_of[2], err_of[0]);
  EXPECT_NE(err_of[0].find("Corrida interrumpida (Ctrl-C)"), std::string::npos) << err_of[0];
}

TAVIR_E2E_BACKENDS(WorkerThreads);

// The bench payroll of 10,000 employees (trace off, as the bench runs it): the same run with 1, 8
// and every thread, on SQLite (report text included) and on PostgreSQL, and the same on both.
TEST(WorkerThreadsBench, PayrollOfTenThousand) {
  E2eDb lite("sqlite");
  const std::vector<std::string> period = FillDemo(lite, 10000, false);
  const RunOutput on_lite = ExpectSameOnEveryThreadCount(lite, {}, period);
  ASSERT_EQ(on_lite.status, 0) << on_lite.err;
  ASSERT_GT(on_lite.novelties.size(), 50000u);
  ASSERT_GT(on_lite.report.size(), 2000u);
  E2eDb pg("postgresql");
  if (pg.skipped()) GTEST_SKIP() << "TAVIR_TEST_PG_URI is not set: SQLite only";
  ASSERT_EQ(FillDemo(pg, 10000, false), period);
  const RunOutput on_pg = ExpectSameOnEveryThreadCount(pg, {}, period, false);
  EXPECT_TRUE(on_pg.novelties == on_lite.novelties);
  EXPECT_TRUE(on_pg.lines == on_lite.lines);
  EXPECT_TRUE(on_pg.journal_lines == on_lite.journal_lines);
}

}  // namespace
}  // namespace tavir::testing
