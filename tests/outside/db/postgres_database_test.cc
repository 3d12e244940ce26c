// The PostgreSQL backend against a real server. The tests run when TAVIR_TEST_PG_URI names a
// database on a server where the URI's role may create schemas and roles (scripts/pg-test-server
// starts such a server); each test works in a schema of its own and drops it at the end.
#include "outside/db/postgres_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "outside/db/database.h"
#include "outside/db/schema.h"
#include "outside/db/table.h"
#include "support/db_fixture.h"
#include "support/servers.h"

namespace tavir {
namespace {

std::string TestUri() {
  const char* uri = std::getenv("TAVIR_TEST_PG_URI");
  return uri != nullptr ? uri : "";
}

std::string Text(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return "<not a text>";
}

// All rows of a query as texts of their first column.
std::vector<std::string> Column(Database& db, const std::string& sql,
                                std::vector<Value> params = {}) {
  std::unique_ptr<Cursor> rows;
  Status e = db.Query(sql, params, rows);
  EXPECT_TRUE(e.ok()) << sql << ": " << e.text;
  std::vector<std::string> out;
  if (!e.ok()) return out;
  while (rows->Next()) out.push_back(Text(rows->Get(0)));
  EXPECT_TRUE(rows->error().ok()) << rows->error().text;
  return out;
}

std::int64_t Count(Database& db, const std::string& sql, std::vector<Value> params = {}) {
  std::unique_ptr<Cursor> rows;
  Status e = db.Query(sql, params, rows);
  EXPECT_TRUE(e.ok()) << sql << ": " << e.text;
  if (!e.ok() || !rows->Next()) return -1;
  Value v = rows->Get(0);
  const auto* n = std::get_if<std::int64_t>(&v);
  return n != nullptr ? *n : -1;
}

// The URI with its user (and any password) replaced: the query's user= and password= pairs go,
// and `userinfo` is put in front of the host.
std::string WithUser(const std::string& uri, const std::string& userinfo,
                     const std::string& extra_param) {
  std::size_t q = uri.find('?');
  std::string head = uri.substr(0, q);
  std::string kept;
  if (q != std::string::npos) {
    std::string params = uri.substr(q + 1);
    std::size_t start = 0;
    while (start <= params.size()) {
      std::size_t amp = params.find('&', start);
      std::string pair = params.substr(start, amp == std::string::npos ? amp : amp - start);
      if (!pair.empty() && pair.rfind("user=", 0) != 0 && pair.rfind("password=", 0) != 0) {
        kept += (kept.empty() ? "" : "&") + pair;
      }
      if (amp == std::string::npos) break;
      start = amp + 1;
    }
  }
  if (!extra_param.empty()) kept += (kept.empty() ? "" : "&") + extra_param;
  std::size_t host = head.find("://") + 3;
  head.insert(host, userinfo);
  return kept.empty() ? head : head + "?" + kept;
}

class PostgresDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uri_ = TestUri();
    if (uri_.empty()) {
      TAVIR_NEED_SERVER(false,
                        "the PostgreSQL test server (TAVIR_TEST_PG_URI; "
                        "scripts/pg-test-server start DIR prints it)");
    }
    schema_ = "h2_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    db_ = Connect();
    ASSERT_TRUE(db_);
    ASSERT_TRUE(db_->Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE").ok());
    ASSERT_TRUE(db_->Execute("CREATE SCHEMA " + schema_).ok());
    ASSERT_TRUE(db_->Execute("SET search_path TO " + schema_).ok());
    Status e = CreateTables(*db_);
    ASSERT_TRUE(e.ok()) << e.text;
  }

  void TearDown() override {
    if (schema_.empty()) return;
    db_.reset();
    Status error;
    if (auto db = OpenPostgres(uri_, error))
      (void)db->Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
  }

  // A new connection working in the test's schema.
  std::unique_ptr<Database> Connect() {
    Status error;
    auto db = OpenPostgres(uri_, error);
    EXPECT_TRUE(db) << error.text;
    if (db && !schema_.empty()) {
      EXPECT_TRUE(db->Execute("SET search_path TO " + schema_).ok());
    }
    return db;
  }

  std::string uri_;
  std::string schema_;
  std::unique_ptr<Database> db_;
};

TEST_F(PostgresDatabaseTest, DescribesItselfWithoutThePassword) {
  EXPECT_EQ(db_->Kind(), "postgresql");
  EXPECT_EQ(db_->ConcatOperator(), "||");
  EXPECT_EQ(db_->AddedOrderColumn(), "ctid");
  EXPECT_EQ(db_->DisplayName(), RedactDatabaseSpec(uri_));
}

// Each column type comes back as the Value alternative the table layer expects, in both reading
// modes: a whole result outside a transaction, a server cursor inside one.
TEST_F(PostgresDatabaseTest, ReadsEachTypeAsItsValue) {
  for (bool in_transaction : {false, true}) {
    SCOPED_TRACE(in_transaction ? "inside a transaction" : "outside a transaction");
    if (in_transaction) {
      ASSERT_TRUE(db_->Begin().ok());
    }
    std::unique_ptr<Cursor> rows;
    Status e = db_->Query(
        "SELECT 1::int2 AS Small, 2::int4, 3::int8, 1.5::float4, 2.25::float8, 3.125::numeric, "
        "'ab '::char(5), 'cd '::text, DATE '2024-02-29', NULL, true",
        {}, rows);
    ASSERT_TRUE(e.ok()) << e.text;
    ASSERT_TRUE(rows->Next());
    ASSERT_EQ(rows->ColumnCount(), 11);
    EXPECT_EQ(rows->ColumnName(0), "small");
    EXPECT_EQ(rows->Get(0), Value(std::int64_t{1}));
    EXPECT_EQ(rows->Get(1), Value(std::int64_t{2}));
    EXPECT_EQ(rows->Get(2), Value(std::int64_t{3}));
    EXPECT_EQ(rows->Get(3), Value(1.5));
    EXPECT_EQ(rows->Get(4), Value(2.25));
    EXPECT_EQ(rows->Get(5), Value(3.125));
    EXPECT_EQ(rows->Get(6), Value(std::string("ab")));   // CHAR padding is trimmed
    EXPECT_EQ(rows->Get(7), Value(std::string("cd ")));  // a text keeps its blanks
    EXPECT_EQ(rows->Get(8), Value(std::string("2024-02-29")));
    EXPECT_EQ(rows->Get(9), Value(std::monostate{}));
    EXPECT_EQ(rows->Get(10), Value(std::int64_t{1}));
    EXPECT_FALSE(rows->Next());
    EXPECT_TRUE(rows->error().ok());
    rows.reset();
    if (in_transaction) {
      ASSERT_TRUE(db_->Commit().ok());
    }
  }
}

// `?` marks parameters except inside literals, quoted names and comments; values of every kind
// round-trip through a table.
TEST_F(PostgresDatabaseTest, BindsQuestionMarkParameters) {
  ASSERT_TRUE(
      db_->Execute("INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES (?, ?, ?) -- no ? here",
                   std::vector<Value>{std::string("E1"), std::string("2024-03-01"), 1234.5})
          .ok());
  ASSERT_TRUE(db_->Execute("INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES (?, ?, ?)",
                           std::vector<Value>{std::string("E2"), std::monostate{}, std::int64_t{7}})
                  .ok());
  std::unique_ptr<Cursor> rows;
  Status e = db_->Query(
      "SELECT '?''?' AS \"q?\", /* ? */ Empleado, F_AUMENTO, SALARIO FROM HSL "
      "WHERE SALARIO > ? ORDER BY Empleado",
      std::vector<Value>{std::int64_t{0}}, rows);
  ASSERT_TRUE(e.ok()) << e.text;
  ASSERT_TRUE(rows->Next());
  EXPECT_EQ(rows->ColumnName(0), "q?");
  EXPECT_EQ(rows->Get(0), Value(std::string("?'?")));
  EXPECT_EQ(rows->Get(1), Value(std::string("E1")));
  EXPECT_EQ(rows->Get(2), Value(std::string("2024-03-01")));
  EXPECT_EQ(rows->Get(3), Value(1234.5));
  ASSERT_TRUE(rows->Next());
  EXPECT_EQ(rows->Get(1), Value(std::string("E2")));
  EXPECT_EQ(rows->Get(2), Value(std::monostate{}));
  EXPECT_EQ(rows->Get(3), Value(7.0));
  EXPECT_FALSE(rows->Next());
}

// CHAR(n) columns ignore trailing blanks against literals and against parameters, and sort as the
// trimmed texts; the run's own statements rely on that.
TEST_F(PostgresDatabaseTest, CharColumnsIgnoreTrailingBlanks) {
  ASSERT_TRUE(db_->ExecuteScript(
                     "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, Estado) VALUES "
                     "('E1', 'Perez', 'Ana', ''), ('E2', 'Gomez ', 'Luis', 'R'), ('E3', 'Arias', "
                     "'Eva', ' ');"
                     "INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('RET', ''), ('RET', '0101 '), "
                     "('RET', '0005');")
                  .ok());
  struct Case {
    const char* sql;
    std::vector<Value> params;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"SELECT EMPLEADO FROM EMP WHERE EMP.Estado = ' ' ORDER BY EMPLEADO", {}, {"E1", "E3"}},
      {"SELECT EMPLEADO FROM EMP WHERE Estado = ? ORDER BY EMPLEADO",
       {std::string("  ")},
       {"E1", "E3"}},
      {"SELECT EMPLEADO FROM EMP WHERE Estado = ? ORDER BY EMPLEADO",
       {std::string("")},
       {"E1", "E3"}},
      {"SELECT EMPLEADO FROM EMP WHERE APELLIDO = ?", {std::string("Gomez   ")}, {"E2"}},
      {"SELECT CAD.CONCEPTO FROM CAD WHERE CAD.AGRUPACION = ? AND CAD.CONCEPTO > ' ' "
       "ORDER BY CAD.CONCEPTO",
       {std::string("RET ")},
       {"0005", "0101"}},
      {"SELECT APELLIDO FROM EMP ORDER BY APELLIDO", {}, {"Arias", "Gomez", "Perez"}},
      {"SELECT APELLIDO || ' ' || NOMBRE FROM EMP ORDER BY EMPLEADO",
       {},
       {"Perez Ana", "Gomez Luis", "Arias Eva"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Column(*db_, c.sql, c.params), c.expected);
  }
}

// Inside the run transaction a result is read in batches through a server cursor, so other
// statements, reads included, go on the same connection while it is open.
TEST_F(PostgresDatabaseTest, CursorStaysOpenWhileOtherStatementsRun) {
  ASSERT_TRUE(
      db_->Execute("INSERT INTO EMP (EMPLEADO, APELLIDO) "
                   "SELECT 'E' || lpad(g::text, 4, '0'), 'A' FROM generate_series(1, 1000) g")
          .ok());
  ASSERT_TRUE(db_->Begin().ok());
  std::unique_ptr<Cursor> employees;
  ASSERT_TRUE(db_->Query("SELECT EMPLEADO FROM EMP ORDER BY EMPLEADO", {}, employees).ok());
  int seen = 0;
  while (employees->Next()) {
    ++seen;
    std::string id = Text(employees->Get(0));
    ASSERT_EQ(id, "E" + std::string(4 - std::to_string(seen).size(), '0') + std::to_string(seen));
    Status e = db_->Execute("INSERT INTO NVN (EMPLEADO, VALOR) VALUES (?, ?)",
                            std::vector<Value>{id, static_cast<double>(seen)});
    ASSERT_TRUE(e.ok()) << e.text;
    if (seen % 250 == 0) {
      EXPECT_EQ(Count(*db_, "SELECT count(*) FROM NVN"), seen);
    }
  }
  EXPECT_TRUE(employees->error().ok()) << employees->error().text;
  EXPECT_EQ(seen, 1000);
  // A cursor that outlives its transaction is gone quietly and does not disturb the next one.
  ASSERT_TRUE(db_->Query("SELECT EMPLEADO FROM EMP", {}, employees).ok());
  ASSERT_TRUE(db_->Commit().ok());
  ASSERT_TRUE(db_->Begin().ok());
  employees.reset();
  ASSERT_TRUE(db_->Execute("DELETE FROM NVN WHERE VALOR > 500").ok());
  ASSERT_TRUE(db_->Commit().ok());
  EXPECT_EQ(Count(*db_, "SELECT count(*) FROM NVN"), 500);
}

// The table layer on this backend: an added record reads back whole, dates and blanks included,
// and a key fetch matches a stored key that the buffer holds blank-padded.
TEST_F(PostgresDatabaseTest, RecordsRoundTripThroughTheTableLayer) {
  ASSERT_TRUE(db_->Begin().ok());
  Table<EmpRecord> emp(*db_);
  emp.rec.EMPLEADO = "E7";
  emp.rec.APELLIDO = "Nunez";
  emp.rec.F_CAMBIO = 80000;
  Status e = emp.Add();
  ASSERT_TRUE(e.ok()) << e.text;
  emp.Clear();
  emp.rec.EMPLEADO = "E7   ";
  ASSERT_TRUE(testing::Read(emp.FetchByKey()));
  EXPECT_EQ(emp.rec.APELLIDO, "Nunez");
  EXPECT_EQ(emp.rec.Estado, "");
  EXPECT_EQ(emp.rec.F_CAMBIO, 80000);
  EXPECT_EQ(emp.rec.F_ANTIGUEDAD, 0);
  EXPECT_TRUE(emp.bad_dates().empty());
  ASSERT_TRUE(
      emp.Send("SELECT * FROM EMP WHERE EMPLEADO = ?", std::vector<Value>{std::string("E7")}).ok());
  ASSERT_TRUE(testing::Read(emp.Next()));
  EXPECT_EQ(emp.rec.F_CAMBIO, 80000);
  EXPECT_FALSE(testing::Read(emp.Next()));
  EXPECT_EQ(testing::Read(emp.Records()), 1);
  ASSERT_TRUE(db_->Commit().ok());
}

// A refused statement inside the run transaction undoes only itself.
TEST_F(PostgresDatabaseTest, RefusedStatementLeavesTheTransactionUsable) {
  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(
      db_->Execute("INSERT INTO CPT (CONCEPTO, DESCRIPCION) VALUES ('0101', 'Sueldo')").ok());
  Status dup = db_->Execute("INSERT INTO CPT (CONCEPTO) VALUES (?)",
                            std::vector<Value>{std::string("0101")});
  EXPECT_EQ(dup.code, 23505);
  std::unique_ptr<Cursor> rows;
  EXPECT_FALSE(db_->Query("SELECT nothing FROM CPT", {}, rows).ok());
  EXPECT_FALSE(rows);
  ASSERT_TRUE(
      db_->Execute("INSERT INTO CPT (CONCEPTO, DESCRIPCION) VALUES ('0102', 'Horas')").ok());
  ASSERT_TRUE(db_->Commit().ok());
  EXPECT_EQ(Column(*db_, "SELECT CONCEPTO FROM CPT ORDER BY CONCEPTO"),
            (std::vector<std::string>{"0101", "0102"}));
}

TEST_F(PostgresDatabaseTest, ClosingRollsBackAnOpenTransaction) {
  auto other = Connect();
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->Begin().ok());
  ASSERT_TRUE(other->Execute("INSERT INTO VLD (SUMA_DIA) VALUES ('S')").ok());
  other.reset();
  EXPECT_EQ(Count(*db_, "SELECT count(*) FROM VLD"), 0);

  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(db_->Execute("INSERT INTO VLD (SUMA_DIA) VALUES ('S')").ok());
  ASSERT_TRUE(db_->Rollback().ok());
  EXPECT_EQ(Count(*db_, "SELECT count(*) FROM VLD"), 0);
}

TEST_F(PostgresDatabaseTest, PeriodLockExcludesOtherConnections) {
  const std::string key = "h2-" + std::to_string(getpid()) + "|N|01|2024|05|01";
  auto other = Connect();
  ASSERT_TRUE(other);
  EXPECT_TRUE(db_->TryLockPeriod(key));
  EXPECT_FALSE(other->TryLockPeriod(key));
  EXPECT_TRUE(other->TryLockPeriod(key + "x"));
  db_.reset();  // the lock goes with the connection
  EXPECT_TRUE(other->TryLockPeriod(key));
}

// The code is the SQLSTATE (digits read as decimal, others as base 36); the text is the server's
// primary message.
TEST_F(PostgresDatabaseTest, RefusalCarriesCodeAndServerText) {
  struct Case {
    const char* sql;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"INSERT INTO nope VALUES (1)", 6844177 /* 42P01 */, "relation \"nope\" does not exist"},
      {"SELEC 1", 42601, "syntax error at or near \"SELEC\""},
      {"SELECT 1 / 0", 22012, "division by zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    Status e = db_->Execute(c.sql);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.text, c.text);
  }
}

// A refused login names the database without the password, whether the password came in the
// URI's userinfo or as a query parameter.
TEST_F(PostgresDatabaseTest, LoginFailureNeverShowsThePassword) {
  const std::string role = "h2_login_" + std::to_string(getpid());
  const std::string good = "Good-h2-Secret";
  (void)db_->Execute("DROP ROLE IF EXISTS " + role);
  ASSERT_TRUE(db_->Execute("CREATE ROLE " + role + " LOGIN PASSWORD '" + good + "'").ok());
  Status error;
  auto ok = OpenPostgres(WithUser(uri_, role + ":" + good + "@", ""), error);
  ASSERT_TRUE(ok) << error.text;
  ok.reset();

  const std::string wrong = "Wrong-h2-Secret";
  const std::vector<std::string> uris = {
      WithUser(uri_, role + ":" + wrong + "@", ""),
      WithUser(uri_, "", "user=" + role + "&password=" + wrong),
  };
  for (const std::string& uri : uris) {
    auto db = OpenPostgres(uri, error);
    EXPECT_FALSE(db);
    EXPECT_NE(error.text.find("password authentication failed"), std::string::npos) << error.text;
    EXPECT_NE(error.text.find(RedactDatabaseSpec(uri)), std::string::npos) << error.text;
    EXPECT_EQ(error.text.find(wrong), std::string::npos) << error.text;
  }
  (void)db_->Execute("DROP ROLE IF EXISTS " + role);
}

}  // namespace
}  // namespace tavir
