// The two ways of reading the employees' rows (by blocks, the default, and statement by
// statement with --read-block 1) give the same run, whatever the number of readers that read the
// blocks ahead (--lectores): the same novelties, detail lines and trace rows, on the demo payroll
// and on a payroll with ties in every ordered read and sums of non-integer amounts, and on the
// bench payrolls of 1,000 and 10,000 employees; the same on both backends; and a novelty or a
// read refused in the middle of a block is met as statement by statement, with the same
// messages, status and rows.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo/demo_data.h"
#include "support/e2e.h"
#include "support/ties_payroll.h"

namespace tavir::testing {
namespace {

// What a run leaves: its exit status and messages, novelties, detail lines and trace rows.
struct RunOutput {
  int status = -1;
  std::string err;
  RowList novelties;
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> trace;
};

bool operator==(const RunOutput& a, const RunOutput& b) {
  return a.status == b.status && a.err == b.err && a.novelties == b.novelties &&
         a.lines == b.lines && a.trace == b.trace;
}

// What differs, for the failure's message.
void PrintTo(const RunOutput& o, std::ostream* out) {
  *out << "status " << o.status << ", " << o.novelties.size() << " novelties, " << o.lines.size()
       << " lines, " << o.trace.size() << " trace rows, messages:\n"
       << o.err;
}

// Runs the period with `extra` and takes back what the run wrote, for the next run.
RunOutput RunAndTakeBack(E2eDb& db, std::vector<std::string> extra,
                         const std::vector<std::string>& period = {"Q", "1", "2024", "07", "1"}) {
  // The novelties go as a payroll consumes them: the next run of the period adds them again.
  extra.push_back("--again");
  RunResult r = RunPeriod(db, extra, period);
  RunOutput out{r.status, WithoutWaits(r.err), NoveltyRows(db), ReadLinesCsv(r.lines_csv).rows,
                TraceLines(db)};
  db.Exec("DELETE FROM NVN; DELETE FROM RRU;");
  return out;
}

// The demo's payroll of `employees` (the bench builds its payrolls the same way), its trace
// switched on or off; gives its period.
std::vector<std::string> FillDemo(E2eDb& db, int employees, bool trace) {
  DemoSize size;
  size.employees = employees;
  DemoPeriod period;
  const Status e = BuildDemoDatabase(db.db(), size, &period);
  EXPECT_TRUE(e.ok()) << e.text;
  if (trace) db.Exec("UPDATE VSV SET VALOR = '1' WHERE CLAVE = 'Frt:Debug';");
  return {period.tipo, period.clase, period.ano, period.mes, period.prd};
}

// The payrolls both paths and both backends are compared on.
struct Payroll {
  const char* name;
  int employees;  // 0: the payroll with ties and non-integer sums
  bool trace;
};
constexpr Payroll kPayrolls[] = {
    {"ties and sums", 0, true}, {"demo", 60, true}, {"bench payroll of 1,000", 1000, true}};

// Fills the database with the payroll; gives its period.
std::vector<std::string> Fill(E2eDb& db, const Payroll& p) {
  if (p.employees > 0) return FillDemo(db, p.employees, p.trace);
  db.Exec(TiesPayroll());
  return {"Q", "1", "2024", "07", "1"};
}

// The ways of reading by blocks the runs are compared on: the block's size and the readers that
// read a block ahead.
const std::vector<std::vector<std::string>> kBlocks = {{"--read-block", "2", "--lectores", "1"},
                                                       {"--read-block", "2", "--lectores", "3"},
                                                       {"--read-block", "7", "--lectores", "3"},
                                                       {"--read-block", "1000", "--lectores", "1"},
                                                       {"--read-block", "1000", "--lectores", "4"}};

// While it lives, this process and the programs it starts may use one processor only.
class OneProcessor {
 public:
  OneProcessor() {
    (void)sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    (void)sched_setaffinity(0, sizeof one, &one);
  }
  ~OneProcessor() { (void)sched_setaffinity(0, sizeof before_, &before_); }
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;

 private:
  cpu_set_t before_;
};

class ReadPaths : public E2eTest {};

TEST_P(ReadPaths, BlocksAndSingleStatementsGiveTheSameRun) {
  for (const Payroll& p : kPayrolls) {
    SCOPED_TRACE(p.name);
    E2eDb db(GetParam());
    const std::vector<std::string> period = Fill(db, p);
    const RunOutput single = RunAndTakeBack(db, {"--read-block", "1"}, period);
    ASSERT_EQ(single.status, 0) << single.err;
    ASSERT_FALSE(single.novelties.empty());
    ASSERT_FALSE(single.trace.empty());
    // Blocks of two (a short last block) and one block for all, read ahead by one reader or
    // several (parts of a block, the last ones short or without employees).
    for (const std::vector<std::string>& blocks : kBlocks) {
      SCOPED_TRACE(::testing::PrintToString(blocks));
      EXPECT_EQ(RunAndTakeBack(db, blocks, period), single);
    }
    // On one processor nothing works aside: PostgreSQL's readers get their parts sent ahead and
    // read when the block starts.
    OneProcessor one;
    EXPECT_EQ(RunAndTakeBack(db, {"--read-block", "7", "--lectores", "3"}, period), single);
  }
}

// Ties fall by the order the rows were added: of the two salaries of 1 Jan 2023 the later added is
// the one before the change (3300 / 240 = 13.75 an hour), and of the two of 16 June 2024 the later
// added is the current one (3900 / 240 = 16.25).
TEST_P(ReadPaths, TiesFallByTheOrderOfAdding) {
  db().Exec(TiesPayroll());
  for (const char* block : {"1", "1000"}) {
    SCOPED_TRACE(block);
    const RunOutput out = RunAndTakeBack(db(), {"--read-block", block});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_NE(std::find_if(out.trace.begin(), out.trace.end(),
                           [](const std::string& l) {
                             return l.rfind(" empleado E3 loc:SlrHorAnt 13.75 loc:SlrHorAct 16.25",
                                            0) == 0;
                           }),
              out.trace.end());
  }
}

// A novelty of E3 refused in the middle of a block (a trigger): the same message, status, rows
// and trace as when every novelty is added alone (the run then takes back its novelties).
TEST_P(ReadPaths, RefusedNoveltyInABlockIsMetAsAlone) {
  db().Exec(TiesPayroll());
  db().RefuseInserts("NVN", "NEW.EMPLEADO = 'E3' AND NEW.CONCEPTO = 'S3'", "novedad rechazada");
  // A run with a refused novelty takes back the others and ends with status 3.
  const RunOutput single = RunAndTakeBack(db(), {"--read-block", "1"});
  ASSERT_EQ(single.status, 3) << single.err;
  EXPECT_NE(single.err.find("Error novedad rechazada - "), std::string::npos) << single.err;
  EXPECT_TRUE(single.novelties.empty());
  const RunOutput block = RunAndTakeBack(db(), {"--read-block", "1000"});
  EXPECT_EQ(block.err, single.err);
  EXPECT_EQ(block.status, single.status);
  EXPECT_EQ(block.lines, single.lines);
  EXPECT_EQ(block.trace, single.trace);
  EXPECT_EQ(block.novelties, single.novelties);
}

// A read refused in the middle of the run: E5's earlier employments come through a view whose
// expression fails on E5's rows, so the statement of E5's block is refused (with blocks of two,
// one sent ahead while the block before it is worked), the block goes statement by statement,
// and the run stops at E5 with the same message, status and rows as when every read goes alone.
TEST_P(ReadPaths, RefusedReadInABlockStopsAsAlone) {
  db().Exec(TiesPayroll());
  // One earlier employment each: a view has no order of adding to break ties by.
  db().Exec("DELETE FROM EMR WHERE F_RETIRO = '2001-09-30'; ALTER TABLE EMR RENAME TO EMR_DATOS;");
  const std::string failing = GetParam() == "sqlite"
                                  ? "abs(-9223372036854775807 - (length(EMPLEADO) - 1))"
                                  : "(1 / (length(EMPLEADO) - 2))::text::date";
  db().Exec("CREATE VIEW EMR AS SELECT EMPLEADO, CASE WHEN EMPLEADO = 'E5' THEN " + failing +
            " ELSE F_ANTIGUEDAD END AS F_ANTIGUEDAD, F_RETIRO FROM EMR_DATOS;");
  const RunOutput single = RunAndTakeBack(db(), {"--read-block", "1"});
  ASSERT_EQ(single.status, 3) << single.err;
  EXPECT_TRUE(single.novelties.empty());
  bool e4_traced = false;
  for (const std::string& line : single.trace) e4_traced |= line.find("E4") != std::string::npos;
  EXPECT_TRUE(e4_traced);
  for (const std::vector<std::string>& blocks : kBlocks) {
    SCOPED_TRACE(::testing::PrintToString(blocks));
    const RunOutput by_blocks = RunAndTakeBack(db(), blocks);
    EXPECT_EQ(by_blocks.err, single.err);
    EXPECT_EQ(by_blocks.status, single.status);
    EXPECT_EQ(by_blocks.lines, single.lines);
    EXPECT_EQ(by_blocks.trace, single.trace);
    EXPECT_EQ(by_blocks.novelties, single.novelties);
  }
}

TAVIR_E2E_BACKENDS(ReadPaths);

// The same payrolls on SQLite and on PostgreSQL give the same run, by blocks.
TEST(ReadPathsAcrossBackends, SameRunOnBothBackends) {
  E2eDb pg("postgresql");
  if (pg.skipped()) GTEST_SKIP() << "TAVIR_TEST_PG_URI is not set";
  E2eDb lite("sqlite");
  for (const Payroll& p : kPayrolls) {
    SCOPED_TRACE(p.name);
    std::vector<std::string> period;
    for (E2eDb* db : {&lite, &pg}) {
      db->Exec(
          "DELETE FROM NVN; DELETE FROM RRU; DELETE FROM EMP; DELETE FROM HSL; DELETE FROM ACU;"
          "DELETE FROM CAD; DELETE FROM CPT; DELETE FROM CPR; DELETE FROM PRT; DELETE FROM TNM;"
          "DELETE FROM NOM; DELETE FROM VAC; DELETE FROM HVA; DELETE FROM EMR; DELETE FROM TAG;"
          "DELETE FROM VSV; DELETE FROM VCP; DELETE FROM VLD; DELETE FROM TEV; DELETE FROM OGR;");
      period = Fill(*db, p);
    }
    const RunOutput on_lite = RunAndTakeBack(lite, {}, period);
    ASSERT_EQ(on_lite.status, 0) << on_lite.err;
    const RunOutput on_pg = RunAndTakeBack(pg, {}, period);
    EXPECT_EQ(on_pg.lines, on_lite.lines);
    EXPECT_EQ(on_pg.trace, on_lite.trace);
    EXPECT_EQ(on_pg.status, on_lite.status);
    ASSERT_EQ(on_pg.novelties.size(), on_lite.novelties.size());
    EXPECT_EQ(on_pg.novelties, on_lite.novelties);
  }
}

// The bench payroll of 10,000 employees (trace off, as the bench runs it): the same novelties and
// detail lines by blocks and statement by statement, on SQLite and on PostgreSQL.
TEST(ReadPathsAcrossBackends, BenchPayrollOfTenThousand) {
  E2eDb lite("sqlite");
  E2eDb pg("postgresql");
  const Payroll bench{"bench payroll of 10,000", 10000, false};
  const std::vector<std::string> period = Fill(lite, bench);
  const RunOutput single = RunAndTakeBack(lite, {"--read-block", "1"}, period);
  ASSERT_EQ(single.status, 0) << single.err;
  ASSERT_FALSE(single.novelties.empty());
  for (const char* readers : {"1", "3"}) {
    SCOPED_TRACE(readers);
    EXPECT_EQ(RunAndTakeBack(lite, {"--read-block", "1000", "--lectores", readers}, period),
              single);
  }
  if (pg.skipped()) GTEST_SKIP() << "TAVIR_TEST_PG_URI is not set: SQLite only";
  ASSERT_EQ(Fill(pg, bench), period);
  for (const std::vector<std::string>& blocks :
       {std::vector<std::string>{"--read-block", "1"},
        std::vector<std::string>{"--read-block", "1000", "--lectores", "1"},
        std::vector<std::string>{"--read-block", "1000", "--lectores", "3"}}) {
    SCOPED_TRACE(::testing::PrintToString(blocks));
    EXPECT_EQ(RunAndTakeBack(pg, blocks, period), single);
  }
}

}  // namespace
}  // namespace tavir::testing
