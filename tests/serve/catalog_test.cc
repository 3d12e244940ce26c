// The Run screen's lists read from the database: a read the database refuses (a row of PRT, NOM
// or CPR that cannot be computed) gives no list and names the table, never a shorter list or a
// payroll without its name or periods; nothing is thrown.
#include "serve/catalog.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tavir::testing
