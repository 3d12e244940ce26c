#include "outside/db/row_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/db_fixture.h"

namespace tavir {
namespace {

using testing::DbFixture;
using testing::RowList;

const std::vector<std::string> kColumns = {"X"};
const std::string kInsert = "INSERT INTO T (X) VALUES (?)";

void AddRow(RowQueue& q, std::int64_t x) {
  const Value v(x);
  q.Add("T", kColumns, kInsert, std::span<const Value>(&v, 1));
}

// Rows handed aside are written there while the rows added meanwhile stay apart; a refused row
// among them is met at Settle, alone, and the others keep their order.
TEST(RowQueue, RowsHandedAsideAreWrittenInOrderAndTheirRefusalsMetAtSettle) {
  DbFixture f;
  if (!f.db().WorksAside()) GTEST_SKIP() << "one processor: nothing runs aside";
  f.Exec(
      "CREATE TABLE T (X);"
      "CREATE TRIGGER refuse BEFORE INSERT ON T WHEN NEW.X = 3 "
      "BEGIN SELECT RAISE(ABORT, 'three refused'); END;");
  RowQueue q(f.db());
  q.Hold(true);
  for (std::int64_t x = 1; x <= 5; ++x) AddRow(q, x);
  ASSERT_TRUE(q.Hand());
  EXPECT_TRUE(q.handed());
  EXPECT_TRUE(q.empty());
  AddRow(q, 6);
  AddRow(q, 7);
  EXPECT_FALSE(q.Hand()) << "the rows handed before are not settled yet";

  std::vector<std::string> refused;
  q.Settle([&](std::string_view table, const Status& e) {
    refused.push_back(std::string(table) + ": " + e.text);
  });
  EXPECT_FALSE(q.handed());
  EXPECT_EQ(refused, std::vector<std::string>{"T: three refused"});
  EXPECT_EQ(f.Rows("SELECT X FROM T ORDER BY rowid"), (RowList{{"1"}, {"2"}, {"4"}, {"5"}}));

  q.Flush({});
  EXPECT_EQ(f.Rows("SELECT X FROM T ORDER BY rowid"),
            (RowList{{"1"}, {"2"}, {"4"}, {"5"}, {"6"}, {"7"}}));
}

// Dropped rows are never written; settling with nothing handed does nothing.
TEST(RowQueue, DroppedRowsAreNotWritten) {
  DbFixture f;
  f.Exec("CREATE TABLE T (X)");
  RowQueue q(f.db());
  q.Hold(true);
  AddRow(q, 1);
  q.Drop();
  EXPECT_TRUE(q.empty());
  q.Settle({});
  q.Flush({});
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM T"), "0");
}

}  // namespace
}  // namespace tavir
