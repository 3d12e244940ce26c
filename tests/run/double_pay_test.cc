// No double pay across periods, on both backends: a run is held back before its first employee
// when an earlier completed run of its period or over an overlapping retroactive window posted
// novelties for its employees and concepts that are still in NVN or that a payroll has consumed
// (paid). Novelties a reversal or a replacing run took back no longer count; --again goes on;
// --replace takes back those still in NVN and is held when some were paid; a dry run is never
// held and says what a real run would meet. Two runs of the payroll at once never both miss each
// other: the second waits for the first.
#include <gtest/gtest.h>

#include <regex>

#include "outside/base/number_style.h"
#include "support/background_run.h"
#include "support/e2e.h"

namespace tavir::testing {
namespace {

// E2 like E1, and the periods after the current one in the calendar.
const char kMore[] = R"sql(
INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, F_ANTIGUEDAD, F_CAMBIO) VALUES
  ('E2', 'Bravo', 'Beto', 'Q', '1', '2020-01-01', '2024-06-16');
INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES
  ('E2', '2023-01-01', 3000), ('E2', '2024-06-16', 3600);
INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PRD, F_INICIO, F_FIN, CODNOV) VALUES
  ('Q', '1', '2024', '07', '2', '2024-07-16', '2024-07-31', 'C4'),
  ('Q', '1', '2024', '08', '1', '2024-08-01', '2024-08-15', 'C5');
)sql";

const std::vector<std::string> kJuly = {"Q", "1", "2024", "07", "1"};
const std::vector<std::string> kAugust = {"Q", "1", "2024", "08", "1"};

class DoublePay : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (IsSkipped()) return;
    db().Exec(kBasePayroll);
    db().Exec(kMore);
    db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  }
  RunResult Run(const std::vector<std::string>& period, std::vector<std::string> extra = {}) {
    return RunPeriod(db(), extra, period);
  }
  RunResult Tavir(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--db", db().uri()});
    return RunTavir(args);
  }
  std::string Nvn(const std::string& where = "1 = 1") {
    return db().One("SELECT COUNT(*) FROM NVN WHERE " + where);
  }
  std::string LastStatus() { return db().One("SELECT STATUS FROM JRN ORDER BY ID DESC"); }
};

// The message names the earlier run, its period and window, and what of it is in NVN and paid.
TEST_P(DoublePay, AnotherPeriodOverTheSameWindowIsHeldAndMayReplace) {
  ASSERT_EQ(Run(kJuly).status, 0);
  const RowList july = NoveltyRows(db());
  ASSERT_EQ(july.size(), 2u);
  // The earlier run named by its start, in the report's date style.
  const std::string started =
      DateTime(db().One("SELECT STARTED FROM JRN WHERE ID = 1"), ReportStyle());
  RunResult august = Run(kAugust);
  EXPECT_EQ(august.status, 2) << august.err;
  EXPECT_NE(august.err.find("Corrida anterior: La corrida 1 del " + started +
                            " (período Q 1 2024/07/1, ventana del 01.06.2024 al 30.06.2024) ya "
                            "generó novedades para estos empleados y conceptos: 2 siguen en NVN y "
                            "0 ya se pagaron; use --reemplazar para reemplazarlas o --de-nuevo"),
            std::string::npos)
      << august.err;
  EXPECT_EQ(NoveltyRows(db()), july);
  EXPECT_EQ(LastStatus(), "cancelled");

  // Replacing takes July's novelties back in the same transaction: one run's worth stays.
  RunResult replaced = Run(kAugust, {"--replace"});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(Nvn(), "2");
  EXPECT_EQ(Nvn("MES = '08'"), "2");
  EXPECT_EQ(db().One("SELECT REF_RUN || ' ' || GONE FROM JRN WHERE ID = 3"), "1 2");
  // July's run took back counts no more: a run of August again is held by August's alone.
  RunResult again = Run(kAugust);
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("La corrida 3 "), std::string::npos) << again.err;
  EXPECT_EQ(again.err.find("también"), std::string::npos) << again.err;
}

// What a payroll consumed was paid: the period is held even with nothing left in NVN, a replace
// is held too (it would pay them again), and --again goes on.
TEST_P(DoublePay, ConsumedNoveltiesHoldAndCannotBeReplaced) {
  ASSERT_EQ(Run(kJuly).status, 0);
  db().Exec("DELETE FROM NVN");
  RunResult same = Run(kJuly);
  EXPECT_EQ(same.status, 2);
  EXPECT_NE(same.err.find("0 siguen en NVN y 2 ya se pagaron; use --de-nuevo si deben pagarse otra "
                          "vez"),
            std::string::npos)
      << same.err;
  RunResult replace = Run(kJuly, {"--replace"});
  EXPECT_EQ(replace.status, 2);
  EXPECT_NE(replace.err.find("no se pueden reemplazar: 2 ya se pagaron y reemplazarlas las "
                             "pagaría de nuevo"),
            std::string::npos)
      << replace.err;
  EXPECT_EQ(Nvn(), "0");
  RunResult again = Run(kAugust, {"--again"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Nvn(), "2");
}

// One of two novelties paid: a replace would pay it again, so it is held and changes nothing.
TEST_P(DoublePay, ReplaceIsHeldWhenSomeWerePaid) {
  ASSERT_EQ(Run(kJuly).status, 0);
  db().Exec("DELETE FROM NVN WHERE EMPLEADO = 'E1'");
  const RowList left = NoveltyRows(db());
  RunResult replace = Run(kAugust, {"--replace"});
  EXPECT_EQ(replace.status, 2);
  EXPECT_NE(replace.err.find("1 siguen en NVN y 1 ya se pagaron; no se pueden reemplazar"),
            std::string::npos)
      << replace.err;
  EXPECT_EQ(NoveltyRows(db()), left);
}

// A reversal takes the run's novelties back and records them: the window is free again.
TEST_P(DoublePay, ARevertedRunFreesItsWindow) {
  ASSERT_EQ(Run(kJuly).status, 0);
  EXPECT_EQ(db().One("SELECT RUN || ' ' || SOURCE_RUN || ' ' || ROW_COUNT FROM JNR"), "1 0 2");
  ASSERT_EQ(Tavir({"revert", "1"}).status, 0);
  EXPECT_EQ(db().One("SELECT ROW_COUNT FROM JNR WHERE RUN = 2 AND SOURCE_RUN = 1"), "2");
  RunResult august = Run(kAugust);
  ASSERT_EQ(august.status, 0) << august.err;
  EXPECT_EQ(Nvn("MES = '08'"), "2");
}

// A run of an earlier version of TAVIR has no record of what it posted: only what NVN still holds
// of it counts.
TEST_P(DoublePay, ARunWithoutARecordCountsByWhatNvnHolds) {
  ASSERT_EQ(Run(kJuly).status, 0);
  db().Exec("DELETE FROM JNR");
  EXPECT_EQ(Run(kAugust).status, 2);
  db().Exec("DELETE FROM NVN");
  RunResult august = Run(kAugust);
  EXPECT_EQ(august.status, 0) << august.err;
}

// A second raise over a later window that does not overlap the first: the run goes on.
TEST_P(DoublePay, AnotherWindowGoesOn) {
  ASSERT_EQ(Run(kJuly).status, 0);
  db().Exec(R"sql(
    UPDATE PRT SET ANO_INI = '2024', MES_INI = '07', PRD_INI = '1', ANO_FIN = '2024',
                   MES_FIN = '07', PRD_FIN = '2';
    UPDATE EMP SET F_CAMBIO = '2024-07-10';
    INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES
      ('E1', '2024-07-10', 3900), ('E2', '2024-07-10', 3900);
  )sql");
  RunResult august = Run(kAugust);
  ASSERT_EQ(august.status, 0) << august.err;
  EXPECT_EQ(Nvn("MES = '08'"), "2");
}

// A dry run writes nothing and is never held, but says what a real run would meet.
TEST_P(DoublePay, ADryRunSaysWhatARealRunWouldMeet) {
  ASSERT_EQ(Run(kJuly).status, 0);
  RunResult dry = Run(kAugust, {"--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.err.find("Una corrida real se detendría aquí: La corrida 1 "), std::string::npos)
      << dry.err;
  RunResult dry_replace = Run(kAugust, {"--dry-run", "--replace"});
  ASSERT_EQ(dry_replace.status, 0) << dry_replace.err;
  EXPECT_NE(dry_replace.err.find("Una corrida real reemplazaría 2 novedades"), std::string::npos)
      << dry_replace.err;
  EXPECT_EQ(Nvn(), "2");
}

// Runs of two periods of one payroll at once: the second waits for the first (here past its
// wait) and, run again after the first has posted, is held by it. Without the wait both would
// read the database as it was before either and both would pay.
TEST_P(DoublePay, TwoPeriodsAtOnceNeverBothPay) {
  const auto args = [&](const std::vector<std::string>& p) {
    return std::vector<std::string>{
        "run",        "--db",          db().uri(), "--tipo", p[0], "--clase", p[1],       "--ano",
        p[2],         "--mes",         p[3],       "--prd",  p[4], "--quiet", "--device", "preview",
        "--no-print", "--preview-dir", db().dir()};
  };
  BackgroundRun july(args(kJuly), 1, db().dir());
  ASSERT_TRUE(july.WaitUntilPaused()) << july.Err();
  RunResult waited = Run(kAugust, {"--lock-wait", "1"});
  EXPECT_EQ(waited.status, 2) << waited.err;
  EXPECT_NE(waited.err.find("sigue bloqueada"), std::string::npos) << waited.err;
  july.Continue();
  const int status = july.Wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << july.Err();
  RunResult august = Run(kAugust);
  EXPECT_EQ(august.status, 2) << august.err;
  EXPECT_NE(august.err.find("La corrida 1 "), std::string::npos) << august.err;
  EXPECT_EQ(Nvn(), "2");
}

TAVIR_E2E_BACKENDS(DoublePay);

}  // namespace
}  // namespace tavir::testing
