// The run on realistic data: the demo payroll (every retroactive type code, many employees)
// written into a fixture database of each backend and run through the real binary. Checks that
// hold whatever the figures are: the ordinary novelties add up to the printed positive
// adjustments, a run is deterministic, and both backends give the same novelties and lines.
#include <gtest/gtest.h>

#include <cmath>

#include "demo/demo_data.h"
#include "support/e2e.h"

namespace tavir::testing {
namespace {

// Fills `db` with the demo payroll and runs its period.
RunResult RunDemo(E2eDb& db) {
  DemoPeriod period;
  DemoSize size;
  size.employees = 40;
  if (Status e = BuildDemoDatabase(db.db(), size, &period); !e.ok()) {
    ADD_FAILURE() << "BuildDemoDatabase: " << e.text;
    return {};
  }
  return RunPeriod(db, {}, {period.tipo, period.clase, period.ano, period.mes, period.prd});
}

double Sum(const std::vector<std::string>& values) {
  double total = 0;
  for (const auto& v : values) total += std::stod(v);
  return total;
}

class DemoRun : public E2eTest {};

// Every printed line with a positive adjustment gives exactly one ordinary novelty (operation
// blank or "2") of that value; the accumulation novelties ("5") repeat values and are left out.
TEST_P(DemoRun, OrdinaryNoveltiesAddUpToThePrintedAdjustments) {
  RunResult r = RunDemo(db());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> printed;
  for (auto& rec : ReadLinesCsv(r.lines_csv).Records()) {
    if (std::stod(rec.at("VLRRETCPT")) > 0) printed.push_back(rec.at("VLRRETCPT"));
  }
  std::vector<std::string> written;
  for (auto& row : db().Rows("SELECT VALOR FROM NVN WHERE OPERACION <> '5' ORDER BY ID")) {
    written.push_back(row[0]);
  }
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(written.size(), printed.size());
  EXPECT_EQ(Sum(written), Sum(printed));
  // Every value is a whole, positive amount.
  for (const auto& v : written) {
    EXPECT_GT(std::stod(v), 0);
    EXPECT_EQ(std::stod(v), std::round(std::stod(v))) << v;
  }
  // Numbers run 1, 2, ... over all novelties.
  RowList numbers = db().Rows("SELECT SECUENCIA FROM NVN ORDER BY ID");
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i][0], std::to_string(i + 1));
}

// Two runs on two copies of the same database give the same novelties and the same CSV bytes.
TEST_P(DemoRun, TwoCopiesGiveIdenticalResults) {
  E2eDb copy(GetParam());
  RunResult first = RunDemo(db());
  RunResult second = RunDemo(copy);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(NoveltyRows(db()), NoveltyRows(copy));
  const std::string csv = ReadWholeFile(first.lines_csv);
  EXPECT_FALSE(csv.empty());
  EXPECT_EQ(csv, ReadWholeFile(second.lines_csv));
}

TAVIR_E2E_BACKENDS(DemoRun);

// The same demo on SQLite and on PostgreSQL: identical novelties and lines.
TEST(DemoRunBackends, SqliteAndPostgresqlAgree) {
  E2eDb pg("postgresql");
  TAVIR_NEED_SERVER(!pg.skipped(), "the PostgreSQL test server (TAVIR_TEST_PG_URI)");
  E2eDb lite("sqlite");
  RunResult a = RunDemo(lite);
  RunResult b = RunDemo(pg);
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  RowList nvn = NoveltyRows(lite);
  EXPECT_FALSE(nvn.empty());
  EXPECT_EQ(nvn, NoveltyRows(pg));
  EXPECT_EQ(ReadWholeFile(a.lines_csv), ReadWholeFile(b.lines_csv));
}

}  // namespace
}  // namespace tavir::testing
