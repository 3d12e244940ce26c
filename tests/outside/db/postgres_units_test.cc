// The PostgreSQL backend's units that need no server, as tables of cases: placeholders numbered
// outside quotes and comments, SQLSTATEs as codes and faults, values as the server reads them,
// and the one list of steps of a guarded, prepared pipeline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/db/postgres_errors.h"
#include "outside/db/postgres_placeholders.h"
#include "outside/db/postgres_session.h"
#include "outside/db/postgres_values.h"

namespace tavir::pg {
namespace {

TEST(PostgresUnits, PlaceholdersAreNumberedOutsideQuotesAndComments) {
  struct Case {
    const char* sql;
    const char* numbered;
  };
  const Case kCases[] = {
      {"SELECT ? , ?", "SELECT $1 , $2"},
      {"SELECT '?' , ?", "SELECT '?' , $1"},
      {"SELECT 'it''s ?' , ?", "SELECT 'it''s ?' , $1"},
      {"SELECT E'\\'?' , ?", "SELECT E'\\'?' , $1"},
      {"SELECT \"a?\" FROM t WHERE x = ?", "SELECT \"a?\" FROM t WHERE x = $1"},
      {"SELECT ? -- ?\n, ?", "SELECT $1 -- ?\n, $2"},
      {"SELECT /* ? */ ?", "SELECT /* ? */ $1"},
      // An E that ends a longer word is no escape prefix.
      {"SELECT NAME'\\' , ?", "SELECT NAME'\\' , $1"},
  };
  for (const Case& c : kCases) EXPECT_EQ(NumberPlaceholders(c.sql), c.numbered) << c.sql;
}

TEST(PostgresUnits, SqlStatesAsCodesAndFaults) {
  struct Case {
    const char* state;
    int code;
    Fault fault;
  };
  const Case kCases[] = {
      {"23505", 23505, Fault::kOther},
      {"42P01", 4 * 36 * 36 * 36 * 36 + 2 * 36 * 36 * 36 + 25 * 36 * 36 + 0 * 36 + 1,
       Fault::kOther},
      {"55P03", 5 * 36 * 36 * 36 * 36 + 5 * 36 * 36 * 36 + 25 * 36 * 36 + 0 * 36 + 3,
       Fault::kLockTimeout},
      {"25006", 25006, Fault::kReadOnly},
      {"53100", 53100, Fault::kDiskFull},
      {"08006", 8006, Fault::kConnectionLost},
      {"57P01", 5 * 36 * 36 * 36 * 36 + 7 * 36 * 36 * 36 + 25 * 36 * 36 + 0 * 36 + 1,
       Fault::kConnectionLost},
  };
  // A connection that is not there reads as lost whatever the state; a good one is needed to
  // tell the others, so only the codes are checked for them without a server.
  for (const Case& c : kCases) EXPECT_EQ(CodeFromSqlState(c.state), c.code) << c.state;
  EXPECT_EQ(CodeFromSqlState(nullptr), -1);
  EXPECT_EQ(CodeFromSqlState("00000"), -1);
  EXPECT_EQ(CodeFromSqlState("123"), -1);
  EXPECT_EQ(FaultOf(nullptr, "23505"), Fault::kConnectionLost);
  EXPECT_EQ(OneLine("could not connect\n\tIs the server running?\n"),
            "could not connect Is the server running?");
}

TEST(PostgresUnits, ValuesAsTheServerReadsThem) {
  const std::vector<Value> values = {Value(), Value(std::int64_t{-7}), Value(0.1),
                                     Value(std::string("O'Brien"))};
  const Params p(values);
  ASSERT_EQ(p.count(), 4);
  EXPECT_EQ(p.values()[0], nullptr);
  EXPECT_STREQ(p.values()[1], "-7");
  EXPECT_STREQ(p.values()[2], "0.1");
  EXPECT_STREQ(p.values()[3], "O'Brien");
  EXPECT_EQ(RealText(1e300), "1e+300");
  std::string copy;
  for (const Value& v : {Value(), Value(std::string("a\tb\\c\nd\re")), Value(2.5)}) {
    AppendCopyValue(copy, v);
    copy += '|';
  }
  EXPECT_EQ(copy, "\\N|a\\tb\\\\c\\nd\\re|2.5|");
}

// The steps of a guarded, prepared pipeline: the savepoint, each new text's PREPARE before its
// execution, the release; a text prepared before runs by its name alone.
TEST(PostgresUnits, GuardedStepsPrepareEachTextOnce) {
  Session s;
  const std::vector<std::string> texts = {"SELECT $1", "SELECT 2"};
  const std::vector<Value> one = {Value(std::int64_t{1})};
  const Params p1(one), p2({});
  const std::vector<const Params*> bound = {&p1, &p2};
  const Session::GuardedSteps first = s.PreparedSteps(kBatchSavepoint, texts, bound);
  std::vector<std::string> sql;
  for (const Session::Step& st : first.steps) {
    sql.push_back(std::string(st.prepare ? "PREPARE " : st.prepared ? "EXECUTE " : "") + st.sql);
  }
  EXPECT_EQ(sql, (std::vector<std::string>{"SAVEPOINT tavir_batch", "PREPARE SELECT $1",
                                           "EXECUTE SELECT $1", "PREPARE SELECT 2",
                                           "EXECUTE SELECT 2", "RELEASE SAVEPOINT tavir_batch"}));
  EXPECT_EQ(first.at, (std::vector<std::size_t>{2, 4}));
  EXPECT_EQ(first.fresh, (std::vector<bool>{true, true}));
  EXPECT_EQ(first.steps[2].params, &p1);
  EXPECT_EQ(first.serial(0), 1u);
  EXPECT_EQ(first.serial(1), 2u);

  const Session::GuardedSteps again = s.PreparedSteps(kStatementSavepoint, texts, bound);
  ASSERT_EQ(again.steps.size(), 4u);
  EXPECT_STREQ(again.steps[0].sql, "SAVEPOINT tavir_statement");
  EXPECT_STREQ(again.steps[1].prepared, "tavir_p1");
  EXPECT_FALSE(again.steps[1].prepare);
  EXPECT_STREQ(again.steps[3].sql, "RELEASE SAVEPOINT tavir_statement");
  EXPECT_EQ(again.fresh, (std::vector<bool>{false, false}));
  EXPECT_EQ(again.serial(1), 2u);
}

}  // namespace
}  // namespace tavir::pg
