// A run is atomic and alone in its payroll period, on both backends: a run killed midway
// (kill -9) leaves no novelty and a later complete run gives exactly the novelties of a run that
// was never interrupted; a second run of a period that is being run is refused at once and writes
// nothing. The runs stop midway through the test hook TAVIR_TEST_PAUSE_AFTER (run/test_pause.h):
// the program stops itself after that many employees, inside its transaction and holding the
// period lock, so the tests wait for a state, never for a time.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_data.h"
#include "support/e2e.h"

namespace tavir::testing {
namespace {

constexpr int kEmployees = 300;

// The tavir binary running in the background, stopped by the test hook after `pause_after`
// employees, or after its commit ("commit").
class BackgroundRun {
 public:
  BackgroundRun(const std::vector<std::string>& args, int pause_after, const std::string& dir)
      : BackgroundRun(args, std::to_string(pause_after), dir) {}
  BackgroundRun(const std::vector<std::string>& args, const std::string& pause,
                const std::string& dir) {
    out_path_ = dir + "/background-stdout";
    err_path_ = dir + "/background-stderr";
    std::vector<std::string> argv_text = {TAVIR_BIN};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      int in = open("/dev/null", O_RDONLY);
      int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0) _exit(127);
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      setenv("TAVIR_TEST_PAUSE_AFTER", pause.c_str(), 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~BackgroundRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }

  // Waits until the run has stopped itself midway; false when it ended instead.
  bool WaitUntilPaused() {
    int status = 0;
    while (waitpid(pid_, &status, WUNTRACED) < 0) {
    }
    if (WIFSTOPPED(status)) return true;
    ended_ = true;
    status_ = status;
    return false;
  }
  void Continue() { kill(pid_, SIGCONT); }
  void KillHard() { kill(pid_, SIGKILL); }
  // Waits for the end; the raw wait status.
  int Wait() {
    if (!ended_) {
      while (waitpid(pid_, &status_, 0) < 0) {
      }
      ended_ = true;
    }
    return status_;
  }
  std::string Err() const { return ReadWholeFile(err_path_); }
  void Signal(int signal_number) { kill(pid_, signal_number); }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  std::string out_path_, err_path_;
};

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
    std::string error;
    auto reopened = OpenDatabase(db().uri(), false, error);
    ASSERT_TRUE(reopened) << error;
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

// Ctrl-C and SIGTERM midway: the run says that nothing was written, leaves no novelty and no
// scratch folder, and ends with the status shells give for the signal.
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
    BackgroundRun run(RunArgs(db(), period), kEmployees / 3, db().dir());
    ASSERT_TRUE(run.WaitUntilPaused()) << run.Err();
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
                           "No repita la corrida", "comando de reimpresión", "--dry-run"}) {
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
  EXPECT_EQ(second.out.find("Novedades:"), std::string::npos) << second.out;
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "0");

  first.Continue();
  int status = first.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << first.Err();
  EXPECT_EQ(WEXITSTATUS(status), 0) << first.Err();
  EXPECT_EQ(NoveltyRows(db()), ReferenceNovelties());
}

TAVIR_E2E_BACKENDS(RobustRunTest);

}  // namespace
}  // namespace tavir::testing
