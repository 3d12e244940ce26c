// A run is atomic and alone in its payroll period, on both backends: a run killed midway
// (kill -9) leaves no novelty and a later complete run gives exactly the novelties of a run that
// was never interrupted; a second run of a period that is being run is refused at once and writes
// nothing. The runs stop midway through the test hook TAVIR_TEST_PAUSE_AFTER (run/test_pause.h):
// the program stops itself after that many employees, inside its transaction and holding the
// period lock, so the tests wait for a state, never for a time.
//
// Faults from outside, each leaving the database as it was before the run (or, past the commit,
// the novelties posted and said so): a lock another session holds past the run's wait (from
// before the run, or taken midway), the connection dropped by the server midway, a disk that
// fills while the novelties are written, and a disk that fills while the report is written,
// before the commit (nothing posted) and after it. The full disks are small tmpfs
// filesystems mounted by the test (as root; elsewhere those tests are skipped, and fail under CI).
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_data.h"
#include "support/background_run.h"
#include "support/e2e.h"

namespace tavir::testing {
namespace {

constexpr int kEmployees = 300;

class RobustRunTest : public E2eTest {
 protected:
  // Fills a database with the demo payroll of kEmployees employees; leaves the period to run.
  static DemoPeriod FillDemo(E2eDb& target) {
    DemoSize size;
    size.employees = kEmployees;
    DemoPeriod period;
    Status e = BuildDemoDatabase(target.db(), size, &period);
    EXPECT_TRUE(e.ok()) << e.text;
    return period;
  }
  static std::vector<std::string> RunArgs(E2eDb& target, const DemoPeriod& p) {
    return {"run",      "--db",    target.uri(), "--tipo",        p.tipo,      "--clase", p.clase,
            "--ano",    p.ano,     "--mes",      p.mes,           "--prd",     p.prd,     "--quiet",
            "--device", "preview", "--no-print", "--preview-dir", target.dir()};
  }
  // The novelties a run that is never interrupted writes on the same payroll.
  RowList ReferenceNovelties() {
    E2eDb fresh(GetParam());
    DemoPeriod period = FillDemo(fresh);
    RunResult r = RunTavir(RunArgs(fresh, period));
    EXPECT_EQ(r.status, 0) << r.err;
    return NoveltyRows(fresh);
  }
  // PostgreSQL notices a killed client when its session ends; wait for that, so that the period's
  // advisory lock and the open transaction are gone before the next run.
  void WaitForOtherSessionsToEnd() {
    if (db().backend() != "postgresql") return;
    for (int i = 0; i < 1000; ++i) {
      if (db().One("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()"
                   " AND pid <> pg_backend_pid()") == "0")
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the killed run's session did not end";
  }
};

TEST_P(RobustRunTest, KilledRunLeavesNoNoveltyAndARerunGivesAnUninterruptedRunsNovelties) {
  DemoPeriod period = FillDemo(db());
  {
    BackgroundRun run(RunArgs(db(), period), kEmployees / 2, db().dir());
    ASSERT_TRUE(run.WaitUntilPaused()) << run.Err();
    // Midway: half the employees are done, and nothing of them is visible to anyone else.
    EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "0");
    run.KillHard();
    int status = run.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
  }
  WaitForOtherSessionsToEnd();
  // The database reopened after the kill holds no novelty of the killed run.
  {
    Status status;
    auto reopened = OpenDatabase(db().uri(), false, status);
    ASSERT_TRUE(reopened) << status.text;
    std::unique_ptr<Cursor> rows;
    ASSERT_TRUE(reopened->Query("SELECT COUNT(*) FROM NVN", {}, rows).ok());
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(ValueText(rows->Get(0)), "0");
  }

  RunResult rerun = RunTavir(RunArgs(db(), period));
  ASSERT_EQ(rerun.status, 0) << rerun.err;
  RowList novelties = NoveltyRows(db());
  EXPECT_GT(novelties.size(), static_cast<std::size_t>(kEmployees));
  EXPECT_EQ(novelties, ReferenceNovelties());
}

// Ctrl-C and SIGTERM midway: the run says that nothing was written, leaves no novelty, no
// scratch folder and none of the metafile pages it had already written at their names, and ends
// with the status shells give for the signal.
TEST_P(RobustRunTest, InterruptedRunSaysNothingWasWrittenAndLeavesNothing) {
  struct Case {
    int signal_number;
    int status;
    std::string said;
  };
  const Case kCases[] = {
      {SIGINT, 130, "Corrida interrumpida (Ctrl-C): no se escribió nada en la base de datos."},
      {SIGTERM, 143, "Corrida interrumpida (SIGTERM): no se escribió nada en la base de datos."},
  };
  DemoPeriod period = FillDemo(db());
  for (const auto& c : kCases) {
    ScratchDir tmp;
    ScopedEnv tmpdir("TMPDIR", tmp.path());
    std::vector<std::string> args = RunArgs(db(), period);
    *(std::find(args.begin(), args.end(), "--device") + 1) = "metafile=" + tmp.File("NOV");
    BackgroundRun run(args, kEmployees / 3, db().dir());
    ASSERT_TRUE(run.WaitUntilPaused()) << run.Err();
    EXPECT_TRUE(std::filesystem::exists(tmp.File("NOV001.wmf")));
    run.Signal(c.signal_number);
    run.Continue();
    int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << run.Err();
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_NE(run.Err().find(c.said), std::string::npos) << run.Err();
    WaitForOtherSessionsToEnd();
    EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "0");
    for (const auto& left : std::filesystem::recursive_directory_iterator(tmp.path())) {
      ADD_FAILURE() << "left behind: " << left.path();
    }
  }
}

// A signal after the commit: the novelties stay, and the line says so, that the run must not be
// repeated and how to get the report; the status is that of a report not delivered.
TEST_P(RobustRunTest, InterruptedAfterTheCommitSaysTheNoveltiesArePosted) {
  DemoPeriod period = FillDemo(db());
  const std::string reference = std::to_string(ReferenceNovelties().size());
  ScratchDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  BackgroundRun run(RunArgs(db(), period), "commit", db().dir());
  ASSERT_TRUE(run.WaitUntilPaused()) << run.Err();
  run.Signal(SIGTERM);
  run.Continue();
  int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << run.Err();
  EXPECT_EQ(WEXITSTATUS(status), 4);
  for (const char* said : {"Corrida interrumpida (SIGTERM) después de registrar las novedades",
                           "No repita la corrida", "con: tavir reprint 1 --db "}) {
    EXPECT_NE(run.Err().find(said), std::string::npos) << said << "\n" << run.Err();
  }
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), reference);
  for (const auto& left : std::filesystem::recursive_directory_iterator(tmp.path())) {
    ADD_FAILURE() << "left behind: " << left.path();
  }
}

TEST_P(RobustRunTest, SecondRunOfABusyPeriodIsRefusedAndWritesNothing) {
  DemoPeriod period = FillDemo(db());
  BackgroundRun first(RunArgs(db(), period), kEmployees / 6, db().dir());
  ASSERT_TRUE(first.WaitUntilPaused()) << first.Err();

  RunResult second = RunTavir(RunArgs(db(), period));
  EXPECT_EQ(second.status, 2);
  EXPECT_NE(second.err.find("En Parametros: Ya hay una Generación de Retroactivo en curso para el "
                            "período " +
                            period.tipo + " " + period.clase + " " + period.ano + "/" + period.mes +
                            "/" + period.prd),
            std::string::npos)
      << second.err;
  EXPECT_EQ(second.out.find("Novedades escritas:"), std::string::npos) << second.out;
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "0");

  first.Continue();
  int status = first.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << first.Err();
  EXPECT_EQ(WEXITSTATUS(status), 0) << first.Err();
  EXPECT_EQ(NoveltyRows(db()), ReferenceNovelties());
}

// A small filesystem of its own (tmpfs with a size limit), mounted at a fresh folder for the
// test's life. mounted() is false where the test may not mount (not root).
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, std::size_t bytes, const char* owner = nullptr) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    std::string options = "size=" + std::to_string(bytes);
    if (owner != nullptr) {
      if (const struct passwd* pw = getpwnam(owner)) {
        options +=
            ",mode=0700,uid=" + std::to_string(pw->pw_uid) + ",gid=" + std::to_string(pw->pw_gid);
      }
    } else {
      options += ",mode=0777";
    }
    mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// Skips the test where a filesystem cannot be mounted; under CI that is a failure.
#define TAVIR_NEED_MOUNT(disk)                                                     \
  if (!(disk).mounted()) {                                                         \
    if (std::getenv("CI") != nullptr) FAIL() << "cannot mount a small tmpfs here"; \
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";                \
  }

// Every row of a query on the database `target` names.
RowList RowsOf(const std::string& target, const std::string& sql) {
  Status error;
  auto db = OpenDatabase(target, false, error);
  EXPECT_TRUE(db) << error.text;
  RowList out;
  if (!db) return out;
  std::unique_ptr<Cursor> rows;
  Status e = db->Query(sql, {}, rows);
  EXPECT_TRUE(e.ok()) << e.text;
  if (!e.ok()) return out;
  while (rows->Next()) {
    std::vector<std::string> row;
    for (int c = 0; c < rows->ColumnCount(); ++c) row.push_back(ValueText(rows->Get(c)));
    out.push_back(std::move(row));
  }
  return out;
}

const char kAllNovelties[] = "SELECT * FROM NVN ORDER BY ID";

// A novelty of an earlier run, so that "as before the run" is more than an empty table.
const char kEarlierNovelty[] =
    "INSERT INTO NVN (TIPO_NOM, CLASE_NOM, SECUENCIA, ANO, MES, PRD, EMPLEADO, CONCEPTO, VALOR) "
    "VALUES ('XX', 'YY', 1, '2020', '01', '01', 'ANTERIOR', 'R000', 1234);";

// Another session holds the lock the run needs (SQLite: the database's write lock; PostgreSQL:
// NVN locked exclusively). After a second the run says what it waits for; after --lock-wait it
// ends with status 2 and a message, having written nothing.
TEST_P(RobustRunTest, LockHeldByAnotherSessionIsWaitedForBoundedAndSaid) {
  DemoPeriod period = FillDemo(db());
  db().Exec(kEarlierNovelty);
  const RowList before = NoveltyRows(db());
  ASSERT_TRUE(db().db().Begin().ok());
  if (db().backend() == "postgresql") {
    ASSERT_TRUE(db().db().Execute("LOCK TABLE NVN IN ACCESS EXCLUSIVE MODE").ok());
  }
  std::vector<std::string> args = RunArgs(db(), period);
  args.insert(args.end(), {"--lock-wait", "2"});
  RunResult r = RunTavir(args);
  ASSERT_TRUE(db().db().Rollback().ok());
  EXPECT_EQ(r.status, 2) << r.err;
  const std::string waiting = db().backend() == "sqlite"
                                  ? "Esperando que otra sesión libere la base de datos "
                                  : "Esperando que otra sesión libere una tabla que la corrida "
                                    "necesita en ";
  EXPECT_NE(r.err.find(waiting), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(hasta 2 s)...\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bloqueada por otra sesión"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no se escribió nada"), std::string::npos) << r.err;
  // Said once, not once per attempt.
  EXPECT_EQ(r.err.find(waiting), r.err.rfind(waiting)) << r.err;
  EXPECT_EQ(r.out.find("Novedades escritas:"), std::string::npos) << r.out;
  EXPECT_EQ(NoveltyRows(db()), before);
}

// A lock taken by another session midway, on a table the run comes to only later: NVN has an
// audit trigger that writes to a table of its own for the run's last novelty, and another session
// locks that table while the run is paused. The add waits, says so after a second, is refused
// when --lock-wait has gone, and the run goes on to its end; then it ends with status 3, saying
// why and that nothing was written, and a re-run equals an uninterrupted one. PostgreSQL only: a
// SQLite run holds the database's write lock from before its first employee.
TEST_P(RobustRunTest, LockTakenMidwayEndsTheRunBoundedAndLeavesTheDatabaseAsBefore) {
  if (GetParam() != "postgresql") {
    GTEST_SKIP() << "a SQLite run holds the database's write lock from its start";
  }
  const RowList reference = ReferenceNovelties();
  ASSERT_FALSE(reference.empty());
  const std::string last = std::to_string(reference.size());
  DemoPeriod period = FillDemo(db());
  db().Exec(kEarlierNovelty);
  db().Exec(
      "CREATE TABLE NVN_AUDITORIA (SECUENCIA INTEGER);"
      "CREATE FUNCTION nvn_auditar() RETURNS trigger AS $$ BEGIN "
      "INSERT INTO NVN_AUDITORIA VALUES (NEW.SECUENCIA); RETURN NEW; END $$ LANGUAGE plpgsql;"
      "CREATE TRIGGER nvn_auditoria BEFORE INSERT ON NVN FOR EACH ROW WHEN (NEW.SECUENCIA = " +
      last + ") EXECUTE FUNCTION nvn_auditar();");
  const RowList before = NoveltyRows(db());
  std::vector<std::string> args = RunArgs(db(), period);
  args.insert(args.end(), {"--lock-wait", "2"});
  {
    BackgroundRun run(args, kEmployees / 3, db().dir());
    ASSERT_TRUE(run.WaitUntilPaused()) << run.Err();
    ASSERT_TRUE(db().db().Begin().ok());
    ASSERT_TRUE(db().db().Execute("LOCK TABLE NVN_AUDITORIA IN ACCESS EXCLUSIVE MODE").ok());
    run.Continue();
    const int status = run.Wait();
    ASSERT_TRUE(db().db().Rollback().ok());
    ASSERT_TRUE(WIFEXITED(status)) << run.Err();
    EXPECT_EQ(WEXITSTATUS(status), 3) << run.Err();
    const std::string err = run.Err();
    const std::string waiting =
        "Esperando que otra sesión libere una tabla que la corrida "
        "necesita en ";
    EXPECT_NE(err.find(waiting), std::string::npos) << err;
    EXPECT_EQ(err.find(waiting), err.rfind(waiting)) << err;
    EXPECT_NE(err.find("No se pudieron agregar 1 de las " + last + " novedades de la corrida\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Otra sesión retuvo un bloqueo de la base de datos más de 2 s: la corrida "
                       "no se completó y no se escribió ninguna novedad"),
              std::string::npos)
        << err;
  }
  EXPECT_EQ(NoveltyRows(db()), before);
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN_AUDITORIA"), "0");
  RunResult rerun = RunTavir(RunArgs(db(), period));
  ASSERT_EQ(rerun.status, 0) << rerun.err;
  RowList after = NoveltyRows(db());
  ASSERT_FALSE(after.empty());
  after.erase(after.begin());  // the earlier run's novelty
  EXPECT_EQ(after, reference);
}

// The server ends the run's session midway (pg_terminate_backend while the run is paused): the
// run stops with status 3 and says that the connection was lost and nothing was written; the
// database holds what it held before, and a re-run gives the novelties of an uninterrupted run.
TEST_P(RobustRunTest, ConnectionDroppedMidwayStopsTheRunAndARerunEqualsAnUninterruptedOne) {
  if (GetParam() != "postgresql") GTEST_SKIP() << "a SQLite database has no connection to lose";
  DemoPeriod period = FillDemo(db());
  const RowList before = NoveltyRows(db());
  {
    BackgroundRun run(RunArgs(db(), period), kEmployees / 3, db().dir());
    ASSERT_TRUE(run.WaitUntilPaused()) << run.Err();
    EXPECT_EQ(db().One("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                       "datname = current_database() AND pid <> pg_backend_pid()"),
              "1");
    WaitForOtherSessionsToEnd();
    run.Continue();
    int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << run.Err();
    EXPECT_EQ(WEXITSTATUS(status), 3) << run.Err();
    EXPECT_NE(run.Err().find("Se perdió la conexión con la base de datos: la corrida no se "
                             "completó y no se escribió ninguna novedad"),
              std::string::npos)
        << run.Err();
  }
  EXPECT_EQ(NoveltyRows(db()), before);
  RunResult rerun = RunTavir(RunArgs(db(), period));
  ASSERT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_EQ(NoveltyRows(db()), ReferenceNovelties());
}

// The server ends the readers' sessions midway (PostgreSQL reads the blocks sent ahead on
// connections of their own): the run goes on, reading those blocks on its own connection or on
// new readers, and writes the novelties of an uninterrupted run.
TEST_P(RobustRunTest, ReaderDroppedMidwayLeavesTheRunAsIfUninterrupted) {
  if (GetParam() != "postgresql") GTEST_SKIP() << "no server ends SQLite's connections";
  const RowList reference = ReferenceNovelties();
  DemoPeriod period = FillDemo(db());
  std::vector<std::string> args = RunArgs(db(), period);
  args.insert(args.end(), {"--read-block", "50", "--lectores", "2"});
  {
    BackgroundRun run(args, kEmployees / 3, db().dir());
    ASSERT_TRUE(run.WaitUntilPaused()) << run.Err();
    const std::string readers =
        "FROM pg_stat_activity WHERE datname = current_database() AND "
        "application_name = 'tavir-reader'";
    EXPECT_EQ(db().One("SELECT COUNT(pg_terminate_backend(pid)) " + readers), "2");
    for (int i = 0; i < 1000 && db().One("SELECT COUNT(*) " + readers) != "0"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.Continue();
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << run.Err();
    EXPECT_EQ(WEXITSTATUS(status), 0) << run.Err();
  }
  EXPECT_EQ(NoveltyRows(db()), reference);
}

// The disk fills while the novelties are written. SQLite: the database file on a filesystem with
// room for little more than the file itself, so the commit cannot write the novelties' pages.
// PostgreSQL: NVN in a tablespace on such a filesystem, so the adds fail one after another. The
// run stops with status 3 and says why; NVN is as before, and the SQLite file is sound.
TEST_P(RobustRunTest, DiskFullWhileTheNoveltiesAreWrittenLeavesTheDatabaseAsBefore) {
  namespace fs = std::filesystem;
  const std::string mount_dir = db().dir() + "/disco";
  if (GetParam() == "sqlite") {
    DemoPeriod period = FillDemo(db());
    db().Exec(kEarlierNovelty);
    db().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const std::size_t size = fs::file_size(db().uri());
    // The file, the WAL index (32 KB) and a few pages more.
    SmallDisk disk(mount_dir, size + 48 * 1024);
    TAVIR_NEED_MOUNT(disk);
    const std::string target = disk.dir() + "/payroll.db";
    fs::copy_file(db().uri(), target);
    const RowList before = RowsOf(target, kAllNovelties);
    std::vector<std::string> args = RunArgs(db(), period);
    args[2] = target;
    RunResult r = RunTavir(args);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("El disco de la base de datos está lleno: la corrida no se completó y no "
                         "se escribió ninguna novedad"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Novedades escritas:"), std::string::npos) << r.out;
    EXPECT_EQ(RowsOf(target, kAllNovelties), before);
    EXPECT_EQ(RowsOf(target, "PRAGMA integrity_check"), (RowList{{"ok"}}));
    return;
  }
  // The server's user must reach the tablespace's folder.
  fs::permissions(db().dir(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  SmallDisk disk(mount_dir, 64 * 1024, "postgres");
  TAVIR_NEED_MOUNT(disk);
  const std::string tablespace = "tavir_small_" + std::to_string(getpid());
  {
    E2eDb target(GetParam());
    DemoPeriod period = FillDemo(target);
    target.Exec(kEarlierNovelty);
    target.Exec("CREATE TABLESPACE " + tablespace + " LOCATION '" + disk.dir() + "'");
    target.Exec("ALTER TABLE NVN SET TABLESPACE " + tablespace);
    const RowList before = NoveltyRows(target);
    RunResult r = RunTavir(RunArgs(target, period));
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No se pudieron agregar "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("El disco de la base de datos está lleno: la corrida no se completó y no "
                         "se escribió ninguna novedad"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(NoveltyRows(target), before);
  }
  Status error;
  auto server = OpenDatabase(std::getenv("TAVIR_TEST_PG_URI"), false, error);
  ASSERT_TRUE(server) << error.text;
  EXPECT_TRUE(server->Execute("DROP TABLESPACE " + tablespace).ok());
}

// The disk of the run's own files (TMPDIR: the report's pages while the run goes on) fills before
// the commit: the run stops with status 3 and says why; nothing is posted.
TEST_P(RobustRunTest, DiskFullWhileTheReportIsWrittenBeforeTheCommitPostsNothing) {
  DemoPeriod period = FillDemo(db());
  db().Exec(kEarlierNovelty);
  const RowList before = NoveltyRows(db());
  SmallDisk disk(db().dir() + "/temporal", 16 * 1024);
  TAVIR_NEED_MOUNT(disk);
  RunResult r = RunTavir(RunArgs(db(), period), false, {"TMPDIR=" + disk.dir()});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("No se pudo escribir el reporte: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("La corrida se detuvo: no se escribió ninguna novedad"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("Novedades escritas:"), std::string::npos) << r.out;
  EXPECT_EQ(NoveltyRows(db()), before);
}

// The disk that receives the report fills after the novelties are committed: they stay posted
// (equal to an uninterrupted run's), the run ends with status 4 and says that the novelties are
// posted and that running the period again would add them again.
TEST_P(RobustRunTest, DiskFullWhileTheReportIsWrittenAfterTheCommitKeepsTheNovelties) {
  DemoPeriod period = FillDemo(db());
  SmallDisk disk(db().dir() + "/vista", 4096);
  TAVIR_NEED_MOUNT(disk);
  std::vector<std::string> args = RunArgs(db(), period);
  args.back() = disk.dir() + "/previa";  // --preview-dir
  RunResult r = RunTavir(args);
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(r.err.find("Las novedades ya están registradas en la base de datos, pero el reporte "
                       "no se entregó: no se pudo copiar el reporte a la carpeta " +
                       disk.dir() + "/previa. No repita la corrida"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("Novedades escritas: "), std::string::npos) << r.out;
  EXPECT_EQ(NoveltyRows(db()), ReferenceNovelties());
}

// A run replacing an earlier run's novelties takes them back in its own transaction: killed
// midway, it leaves the earlier novelties as they were and no trace of itself in the journal;
// run to its end, it leaves exactly the novelties of one run.
TEST_P(RobustRunTest, KilledReplacingRunLeavesTheEarlierNoveltiesUntouched) {
  DemoPeriod period = FillDemo(db());
  RunResult first = RunTavir(RunArgs(db(), period));
  ASSERT_EQ(first.status, 0) << first.err;
  const RowList before = NoveltyRows(db());
  ASSERT_GT(before.size(), static_cast<std::size_t>(kEmployees));
  std::vector<std::string> replace = RunArgs(db(), period);
  replace.push_back("--replace");
  {
    BackgroundRun run(replace, kEmployees / 2, db().dir());
    ASSERT_TRUE(run.WaitUntilPaused()) << run.Err();
    run.KillHard();
    ASSERT_TRUE(WIFSIGNALED(run.Wait()));
  }
  WaitForOtherSessionsToEnd();
  EXPECT_EQ(NoveltyRows(db()), before);
  EXPECT_EQ(db().Rows("SELECT ID, STATUS FROM JRN"), (RowList{{"1", "completed"}}));

  RunResult replaced = RunTavir(replace);
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(NoveltyRows(db()), before);
  EXPECT_EQ(db().One("SELECT REF_RUN FROM JRN WHERE STATUS = 'completed' AND ID > 1"), "1");
}

// A run reads the payroll as it was when it began: salaries raised and committed by another
// session while the run is midway (and before it has read the rows of the employees still to
// come, by blocks or one statement at a time) do not mix into it.
TEST_P(RobustRunTest, EditCommittedDuringTheRunStaysOutOfIt) {
  // SQLite lets no other session write while the run holds its write transaction.
  if (GetParam() != "postgresql") GTEST_SKIP() << "only PostgreSQL lets another session write";
  const RowList reference = ReferenceNovelties();
  for (const char* block : {"1", "50"}) {
    SCOPED_TRACE(block);
    E2eDb target(GetParam());
    DemoPeriod period = FillDemo(target);
    std::vector<std::string> args = RunArgs(target, period);
    args.insert(args.end(), {"--read-block", block});
    BackgroundRun run(args, kEmployees / 3, target.dir());
    ASSERT_TRUE(run.WaitUntilPaused()) << run.Err();
    target.Exec("UPDATE HSL SET SALARIO = SALARIO * 2; DELETE FROM VAC; DELETE FROM ACU;");
    run.Continue();
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << run.Err();
    EXPECT_EQ(WEXITSTATUS(status), 0) << run.Err();
    EXPECT_EQ(NoveltyRows(target), reference);
  }
}

TAVIR_E2E_BACKENDS(RobustRunTest);

}  // namespace
}  // namespace tavir::testing
