// The Run screen's lists read from the database: a read the database refuses (a row of PRT, NOM
// or CPR that cannot be computed) gives no list and names the table, never a shorter list or a
// payroll without its name or periods; nothing is thrown.
#include "serve/catalog.h"

#include <gtest/gtest.h>

#include "outside/base/dates.h"
#include "outside/db/database.h"
#include "support/db_fixture.h"
#include "support/e2e.h"

namespace tavir::testing {
namespace {

TEST(Catalog, ARefusedReadNamesItsTableAndGivesNoList) {
  for (const char* table : {"PRT", "NOM", "CPR"}) {
    SCOPED_TRACE(table);
    E2eDb db("sqlite");
    db.Exec(kBasePayroll);
    Status opened;
    Catalog whole(OpenDatabase(db.uri(), false, opened));
    std::string error;
    const std::vector<CatalogPayroll> list = whole.Payrolls(error);
    ASSERT_EQ(list.size(), 1u) << error;
    EXPECT_EQ(list[0].descripcion, "Nomina Quincenal");
    EXPECT_EQ(list[0].periods.size(), 3u);

    db.BreakReadsOf(table);
    Catalog broken(OpenDatabase(db.uri(), false, opened));
    EXPECT_TRUE(broken.Payrolls(error).empty());
    EXPECT_EQ(error.rfind(std::string("No se pudo leer ") + table + ": ", 0), 0u) << error;
  }
}

// The Run screen offers first the period after the payroll's last completed run (the first of
// the calendar without one, the last when the calendar holds none after it), and names the last
// run over the payroll's retroactive window, whatever its period.
TEST(Catalog, OffersThePeriodAfterTheLastRunAndNamesTheLastRunOverTheWindow) {
  E2eDb db("sqlite");
  db.Exec(kBasePayroll);
  db.Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  Status opened;
  Catalog catalog(OpenDatabase(db.uri(), false, opened));
  std::string error;
  std::vector<CatalogPayroll> list = catalog.Payrolls(error);
  ASSERT_EQ(list.size(), 1u) << error;
  EXPECT_EQ(list[0].next_period, 0u);
  EXPECT_EQ(list[0].last_over_window.id, 0);
  EXPECT_EQ(list[0].window_first, ToDayNumber(2024, 6, 1));
  EXPECT_EQ(list[0].window_last, ToDayNumber(2024, 6, 30));

  // The calendar's periods are 2024/06/1, 2024/06/2 and 2024/07/1; a run of 2024/06/2.
  ASSERT_EQ(RunPeriod(db, {}, {"Q", "1", "2024", "06", "2"}).status, 0);
  list = catalog.Payrolls(error);
  EXPECT_EQ(list[0].next_period, 2u);
  EXPECT_EQ(list[0].last_over_window.id, 1);
  EXPECT_EQ(list[0].last_over_window.mes, "06");
  // A run of the last period: nothing comes after it, so the last is offered.
  ASSERT_EQ(RunPeriod(db, {"--de-nuevo"}).status, 0);
  list = catalog.Payrolls(error);
  EXPECT_EQ(list[0].next_period, 2u);
  EXPECT_EQ(list[0].last_over_window.id, 2);
  EXPECT_EQ(list[0].last_over_window.novelties, 1);
}

}  // namespace
}  // namespace tavir::testing
