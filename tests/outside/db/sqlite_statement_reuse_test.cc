// The SQLite backend sends a SELECT's quoted WHERE values as bound parameters so that the
// statement text repeats; these cases check that the rows, their order and the column names are
// those of the text as written.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "outside/db/database.h"
#include "support/db_fixture.h"

namespace tavir {
namespace {

using testing::DbFixture;
using testing::RowList;

struct Case {
  const char* name;
  std::string sql;
  std::vector<Value> params;
  RowList rows;
};

class LiteralValues : public ::testing::Test {
 protected:
  void SetUp() override {
    f_.Exec(
        "CREATE TABLE T (K TEXT, N INTEGER, D REAL);"
        "INSERT INTO T VALUES ('a', 1, 1.5), ('O''Neil', 2, 2.5), ('a?b', 3, 3.5), ('5', 4, 0),"
        " ('b', 5, 5.5);");
  }
  DbFixture f_;
};

TEST_F(LiteralValues, GiveTheRowsOfTheWrittenText) {
  const std::vector<Case> cases = {
      {"plain", "SELECT N FROM T WHERE K = 'a'", {}, {{"1"}}},
      {"doubled quote", "SELECT N FROM T WHERE K = 'O''Neil'", {}, {{"2"}}},
      {"question mark inside", "SELECT N FROM T WHERE K = 'a?b'", {}, {{"3"}}},
      {"with placeholders in order",
       "SELECT N FROM T WHERE N > ? AND K <> 'b' AND N < ? ORDER BY N",
       {Value(std::int64_t{1}), Value(std::int64_t{5})},
       {{"2"}, {"3"}, {"4"}}},
      {"number column against a quoted number", "SELECT K FROM T WHERE N = '4'", {}, {{"5"}}},
      {"in a list and a subquery",
       "SELECT N FROM T WHERE K IN ('a', 'b') AND N IN (SELECT N FROM T WHERE K <> 'zz')"
       " ORDER BY N DESC",
       {},
       {{"5"}, {"1"}}},
      {"blob literal stays", "SELECT N FROM T WHERE CAST(K AS BLOB) = X'61'", {}, {{"1"}}},
      {"comment and quoted name", "SELECT \"N\" FROM T -- 'x'\n WHERE K = 'b'", {}, {{"5"}}},
      {"quoted table name in a subquery",
       "SELECT N FROM T WHERE N = (SELECT MAX(N) FROM 'T')",
       {},
       {{"5"}}},
  };
  for (const Case& c : cases) {
    // Twice: the second time the statement comes from the cache with other values bound.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(f_.Rows(c.sql, c.params), c.rows) << c.name << " round " << round;
    }
  }
  // The same text with another value reads the other row, not the cached statement's first.
  EXPECT_EQ(f_.One("SELECT N FROM T WHERE K = 'b'"), "5");
  EXPECT_EQ(f_.One("SELECT N FROM T WHERE K = 'a'"), "1");
}

TEST_F(LiteralValues, SelectListKeepsItsColumnNames) {
  std::unique_ptr<Cursor> rows;
  ASSERT_TRUE(f_.db().Query("SELECT 'x', K FROM T WHERE K = 'a'", {}, rows).ok());
  ASSERT_TRUE(rows->Next());
  EXPECT_EQ(rows->ColumnName(0), "'x'");
  EXPECT_EQ(std::get<std::string>(rows->Get(0)), "x");
}

TEST_F(LiteralValues, WrongValueCountIsStillRefused) {
  std::unique_ptr<Cursor> rows;
  Value extra{std::int64_t{1}};
  Status e =
      f_.db().Query("SELECT N FROM T WHERE K = 'a'", std::span<const Value>(&extra, 1), rows);
  EXPECT_FALSE(e.ok());
  EXPECT_NE(e.text.find("takes 0 values, 1 given"), std::string::npos) << e.text;
}

// An insert run again and again binds only what changed since its last run: every row must
// still hold its own values, whatever the caller did to its value vector in between.
TEST(RepeatedInsert, EveryRowHoldsItsOwnValues) {
  DbFixture f;
  f.Exec("CREATE TABLE R (K TEXT, N INTEGER, D REAL)");
  const std::string insert = "INSERT INTO R (K, N, D) VALUES (?, ?, ?)";
  std::vector<Value> v = {Value(std::string("first row text")), Value(std::int64_t{1}), Value(0.0)};
  auto add = [&] { ASSERT_TRUE(f.db().Execute(insert, v).ok()); };
  add();
  std::get<std::string>(v[0]) = "second";  // the same vector, its text changed in place
  v[2] = Value(0.5);
  add();
  add();           // nothing changed
  v[0] = Value();  // a NULL where a text was
  v[1] = Value(std::string("7"));
  add();
  std::unique_ptr<Cursor> rows;  // the same text sent as a query binds its own values
  ASSERT_TRUE(f.db().Query(insert, v, rows).ok());
  rows.reset();
  v[0] = Value(std::string("last"));
  add();
  v[1] = Value(std::int64_t{2});
  v.pop_back();  // a wrong count is refused and binds nothing
  EXPECT_FALSE(f.db().Execute(insert, v).ok());
  v.push_back(Value(2.5));
  add();
  EXPECT_EQ(f.Rows("SELECT quote(K), quote(N), D FROM R ORDER BY rowid"),
            (testing::RowList{{"'first row text'", "1", "0"},
                              {"'second'", "1", "0.5"},
                              {"'second'", "1", "0.5"},
                              {"NULL", "7", "0.5"},
                              {"NULL", "7", "0.5"},
                              {"'last'", "7", "0.5"},
                              {"'last'", "2", "2.5"}}));
}

}  // namespace
}  // namespace tavir
