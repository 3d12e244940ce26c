#include "outside/db/employee_reads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/db/read_log.h"
#include "support/db_fixture.h"

namespace tavir {
namespace {

using testing::DbFixture;
using testing::RowList;
using testing::ValueText;

// E1's rows have two undated ones and a tie on one date; E2 has none; E3 one.
void Fill(DbFixture& f) {
  f.Exec(
      "CREATE TABLE T (E TEXT, D TEXT, V INTEGER, K TEXT);"
      "INSERT INTO T VALUES ('E1', '2024-01-01', 1, 'a'), ('E1', NULL, 2, 'a'),"
      " ('E3', '2022-02-02', 3, 'a'), ('E1', '2023-05-01', 4, 'b'), ('E1', '2024-01-01', 5, 'a'),"
      " ('E1', NULL, 6, 'b')");
}

RowList ReadOf(EmployeeReads& reads, const EmployeeQuery& q, const std::string& employee) {
  std::unique_ptr<Cursor> rows;
  const Status e = reads.Read(q, employee, rows);
  EXPECT_TRUE(e.ok()) << e.text;
  RowList out;
  while (e.ok() && rows->Next()) {
    out.emplace_back();
    for (int c = 0; c < rows->ColumnCount(); ++c) out.back().push_back(ValueText(rows->Get(c)));
  }
  return out;
}

const EmployeeQuery kAsc = {"T", "T.E", "*", "", {}, "T.D"};
const EmployeeQuery kDesc = {"T", "T.E", "*", "", {}, "T.D DESC NULLS LAST", true};
// Not the reverse of kAsc: ties in the order of adding, NULLs first, or other rows.
const EmployeeQuery kDescTiesAsAdded = {"T", "T.E", "*", "", {}, "T.D DESC"};
const EmployeeQuery kDescNullsFirst = {"T", "T.E", "*", "", {}, "T.D DESC NULLS FIRST", true};
const EmployeeQuery kDescFiltered = {
    "T", "T.E", "*", " AND T.K = ?", {Value("a")}, "T.D DESC NULLS LAST", true};
const EmployeeQuery kAscFiltered = {"T", "T.E", "*", " AND T.K = ?", {Value("a")}, "T.D"};
const EmployeeQuery kTwoTerms = {"T", "T.E", "T.V, T.D", "", {}, "T.K ASC, T.D NULLS FIRST"};
const EmployeeQuery kTwoTermsBack = {
    "T", "T.E", "T.V, T.D", "", {}, "T.K DESC NULLS LAST, T.D DESC", true};

// Every read answered from another's rows backwards, or from its own, gives what its statement
// gives alone, in the same order.
TEST(EmployeeReads, DefaultReadersKeepAServerBusyOnFewProcessors) {
  // PostgreSQL's readers mostly wait for their server processes, which run beside the run: two
  // at least, even where the run may use one or two processors.
  EXPECT_GE(EmployeeReads::DefaultReaders(true), 2u);
  EXPECT_GE(EmployeeReads::DefaultReaders(false), 1u);
  EXPECT_LE(EmployeeReads::DefaultReaders(true), 4u);
  EXPECT_LE(EmployeeReads::DefaultReaders(false), 4u);
  EXPECT_GE(EmployeeReads::DefaultReaders(true), EmployeeReads::DefaultReaders(false));
}

TEST(EmployeeReads, ReadsByBlocksAnswerAsTheirStatements) {
  DbFixture f;
  Fill(f);
  EmployeeReads alone(f.db(), 1), blocks(f.db(), 10);
  const std::vector<std::string> employees = {"E1", "E2", "E3"};
  blocks.StartBlock(employees);
  for (const EmployeeQuery* q : {&kAsc, &kDesc, &kDescTiesAsAdded, &kDescNullsFirst, &kDescFiltered,
                                 &kAscFiltered, &kTwoTerms, &kTwoTermsBack}) {
    SCOPED_TRACE(q->order);
    for (const std::string& e : employees) {
      EXPECT_EQ(ReadOf(blocks, *q, e), ReadOf(alone, *q, e)) << e;
    }
  }
  EXPECT_EQ(ReadOf(blocks, kDesc, "E1"), (RowList{{"E1", "2024-01-01", "5", "a"},
                                                  {"E1", "2024-01-01", "1", "a"},
                                                  {"E1", "2023-05-01", "4", "b"},
                                                  {"E1", "NULL", "6", "b"},
                                                  {"E1", "NULL", "2", "a"}}));
}

// The statements a block's reads send, counted in a log of the connection's reads.
long StatementsOf(DbFixture& f, const std::vector<const EmployeeQuery*>& queries) {
  const std::string log = f.dir() + "/reads.log";
  {
    Status status;
    auto db = RecordReads(f.OpenAnother(), log, status);
    EXPECT_TRUE(db) << status.text;
    if (!db) return -1;
    EmployeeReads reads(*db, 10);
    reads.StartBlock({"E1", "E3"});
    for (const EmployeeQuery* q : queries) (void)ReadOf(reads, *q, "E1");
  }
  ReplayCounts counts;
  EXPECT_TRUE(ReplayReads(f.db(), log, counts).ok());
  return counts.statements;
}

// A read that is the exact reverse of one made before sends no statement of its own.
TEST(EmployeeReads, ReverseReadSendsNoStatementOfItsOwn) {
  DbFixture f;
  Fill(f);
  const long asc = StatementsOf(f, {&kAsc});
  EXPECT_EQ(StatementsOf(f, {&kAsc, &kDesc}), asc);
  EXPECT_EQ(StatementsOf(f, {&kAsc, &kDesc, &kDescTiesAsAdded}), asc + 1);
}

}  // namespace
}  // namespace tavir
