#include "outside/db/sqlite_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "outside/db/database.h"
#include "support/db_fixture.h"

namespace tavir {
namespace {

using testing::DbFixture;
using testing::RowList;
using testing::ValueText;

// SQLite's extended result codes, as the backend reports them.
constexpr int kSqliteError = 1;
constexpr int kSqliteConstraintPrimaryKey = 1555;
constexpr int kSqliteRange = 25;

TEST(SqliteDatabase, MissingFileIsAnErrorWithoutCreate) {
  DbFixture f;
  std::string path = f.dir() + "/absent.db";
  Status error;
  EXPECT_EQ(OpenSqlite(path, false, error), nullptr);
  EXPECT_NE(error.text.find("el archivo no existe"), std::string::npos) << error.text;
  EXPECT_NE(error.text.find(path), std::string::npos) << error.text;
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "opening must not create the file";

  auto created = OpenSqlite(path, true, error);
  ASSERT_NE(created, nullptr) << error.text;
  EXPECT_EQ(created->Kind(), "sqlite");
  EXPECT_EQ(created->DisplayName(), path);
}

TEST(SqliteDatabase, TextFileIsNotADatabase) {
  DbFixture f;
  std::string path = f.dir() + "/notes.txt";
  std::ofstream(path) << "These are not the tables you are looking for.\n"
                      << std::string(2000, 'x') << "\n";
  for (bool create : {false, true}) {
    Status error;
    EXPECT_EQ(OpenSqlite(path, create, error), nullptr);
    EXPECT_NE(error.text.find("file is not a database"), std::string::npos) << error.text;
  }
}

TEST(SqliteDatabase, OpenDatabaseTakesAPathOrSqlitePrefix) {
  DbFixture f;
  Status error;
  auto plain = OpenDatabase(f.path(), false, error);
  ASSERT_NE(plain, nullptr) << error.text;
  auto prefixed = OpenDatabase("sqlite:" + f.path(), false, error);
  ASSERT_NE(prefixed, nullptr) << error.text;
  EXPECT_EQ(prefixed->DisplayName(), f.path());
  EXPECT_EQ(prefixed->ConcatOperator(), "||");
  EXPECT_EQ(prefixed->AddedOrderColumn(), "rowid");
}

TEST(SqliteDatabase, OpensInWalMode) {
  DbFixture f;
  EXPECT_EQ(f.One("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(f.One("PRAGMA busy_timeout"), "30000");
}

TEST(SqliteDatabase, NoSnapshotReadersWithoutAWal) {
  DbFixture f;
  f.Exec("CREATE TABLE T (X)");
  f.Exec("PRAGMA journal_mode=DELETE");
  ASSERT_EQ(f.One("PRAGMA journal_mode"), "delete");
  // A reader's lock would keep the run's writes from reaching the file: none is given, and the
  // run transaction writes and commits on its own.
  ASSERT_TRUE(f.db().Begin().ok());
  EXPECT_TRUE(f.db().SnapshotReaders(2).empty());
  for (int i = 0; i < 3000; ++i) {
    const std::vector<Value> x = {std::int64_t{i}};
    ASSERT_TRUE(f.db().Execute("INSERT INTO T VALUES (?)", x).ok());
  }
  EXPECT_TRUE(f.db().SnapshotReaders(2).empty());
  ASSERT_TRUE(f.db().Commit().ok());
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM T"), "3000");
}

TEST(SqliteDatabase, ParametersKeepTheirKinds) {
  DbFixture f;
  f.Exec("CREATE TABLE T (A, B, C, D)");
  std::vector<Value> values = {Value(std::int64_t{42}), Value(2.5), Value(std::string("ñu 'x'")),
                               Value()};
  ASSERT_TRUE(f.db().Execute("INSERT INTO T VALUES (?, ?, ?, ?)", values).ok());
  std::unique_ptr<Cursor> rows;
  ASSERT_TRUE(f.db()
                  .Query("SELECT A, B, C, D AS Dee FROM T WHERE C = ?",
                         std::vector<Value>{Value(std::string("ñu 'x'"))}, rows)
                  .ok());
  ASSERT_TRUE(rows->Next());
  ASSERT_EQ(rows->ColumnCount(), 4);
  EXPECT_EQ(rows->ColumnName(0), "A");
  EXPECT_EQ(rows->ColumnName(3), "Dee");
  EXPECT_EQ(rows->Get(0), Value(std::int64_t{42}));
  EXPECT_EQ(rows->Get(1), Value(2.5));
  EXPECT_EQ(rows->Get(2), Value(std::string("ñu 'x'")));
  EXPECT_EQ(rows->Get(3), Value());
  EXPECT_EQ(rows->Get(9), Value());
  EXPECT_FALSE(rows->Next());
  EXPECT_FALSE(rows->Next());
  EXPECT_TRUE(rows->error().ok());
}

TEST(SqliteDatabase, RefusedStatementsGiveCodeAndText) {
  DbFixture f;
  f.Exec("CREATE TABLE T (K PRIMARY KEY)");
  ASSERT_TRUE(f.db().Execute("INSERT INTO T VALUES (1)").ok());

  Status dup = f.db().Execute("INSERT INTO T VALUES (1)");
  EXPECT_EQ(dup.code, kSqliteConstraintPrimaryKey);
  EXPECT_NE(dup.text.find("UNIQUE constraint failed: T.K"), std::string::npos) << dup.text;

  std::unique_ptr<Cursor> rows;
  Status missing = f.db().Query("SELECT * FROM NOSUCH", {}, rows);
  EXPECT_EQ(missing.code, kSqliteError);
  EXPECT_EQ(missing.text, "no such table: NOSUCH");
  EXPECT_EQ(rows, nullptr);

  Status syntax = f.db().Execute("SELEKT 1");
  EXPECT_EQ(syntax.code, kSqliteError);
  EXPECT_NE(syntax.text.find("syntax error"), std::string::npos) << syntax.text;

  Status count = f.db().Execute("INSERT INTO T VALUES (?)");
  EXPECT_EQ(count.code, kSqliteRange);

  // A failure met while stepping shows at the query, not at its first row.
  Status step = f.db().Query("SELECT abs(-9223372036854775807 - 1)", {}, rows);
  EXPECT_NE(step.code, 0);
  EXPECT_NE(step.text.find("integer overflow"), std::string::npos) << step.text;

  // The connection goes on working after refusals.
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM T"), "1");
}

TEST(SqliteDatabase, CachedStatementInUseIsNotShared) {
  DbFixture f;
  f.Exec("CREATE TABLE T (X); INSERT INTO T VALUES (1), (2), (3);");
  const std::string sql = "SELECT X FROM T ORDER BY X";
  std::unique_ptr<Cursor> outer;
  ASSERT_TRUE(f.db().Query(sql, {}, outer).ok());
  ASSERT_TRUE(outer->Next());
  EXPECT_EQ(ValueText(outer->Get(0)), "1");
  // The same text again while the first cursor lives, and enough other texts to push it out of
  // the cache.
  EXPECT_EQ(f.Rows(sql), (RowList{{"1"}, {"2"}, {"3"}}));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(f.One("SELECT " + std::to_string(i)), std::to_string(i));
  ASSERT_TRUE(outer->Next());
  EXPECT_EQ(ValueText(outer->Get(0)), "2");
  outer.reset();
  // Once released, the statement serves again from the start.
  EXPECT_EQ(f.Rows(sql), (RowList{{"1"}, {"2"}, {"3"}}));
  EXPECT_EQ(f.Rows(sql), (RowList{{"1"}, {"2"}, {"3"}}));
}

TEST(SqliteDatabase, CursorMayOutliveItsConnection) {
  DbFixture f;
  auto other = f.OpenAnother();
  std::unique_ptr<Cursor> rows;
  ASSERT_TRUE(other->Query("SELECT 1 UNION ALL SELECT 2", {}, rows).ok());
  ASSERT_TRUE(rows->Next());
  other.reset();
  EXPECT_TRUE(rows->Next());
  EXPECT_EQ(ValueText(rows->Get(0)), "2");
  rows.reset();
}

// Work aside has the connection to itself: a statement, or a cursor opened before it began,
// first waits for it to end and then sees what it did.
TEST(SqliteDatabase, UsesOfTheConnectionWaitForTheWorkAside) {
  DbFixture f;
  if (!f.db().WorksAside()) GTEST_SKIP() << "one processor: nothing runs aside";
  f.Exec("CREATE TABLE T (X)");
  std::unique_ptr<Cursor> before;
  ASSERT_TRUE(f.db().Query("SELECT 1 UNION ALL SELECT 2", {}, before).ok());
  std::atomic<int> added{0};
  auto add = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 500; ++i) {
      if (f.db()
              .Execute("INSERT INTO T VALUES (?)", std::vector<Value>{Value(std::int64_t{i})})
              .ok()) {
        ++added;
      }
    }
  };
  ASSERT_TRUE(f.db().StartAside(add));
  ASSERT_TRUE(before->Next());
  EXPECT_EQ(added, 500);
  EXPECT_EQ(ValueText(before->Get(0)), "1");
  ASSERT_TRUE(f.db().StartAside(add));
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM T"), "1000");
  EXPECT_EQ(added, 1000);
  // Work handed over while other work is on its way runs after it, in the order handed over.
  std::string order;
  ASSERT_TRUE(f.db().StartAside([&] {
    add();
    order += "first ";
  }));
  ASSERT_TRUE(f.db().StartAside([&] { order += "second"; }));
  f.db().FinishAside();
  EXPECT_EQ(order, "first second");
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM T"), "1500");
}

// A commit that leaves a large WAL has it copied back into the database file beside the program,
// while the connection stays open; another connection reads every row meanwhile, and closing
// leaves the file whole without a WAL.
TEST(SqliteDatabase, LargeCommitIsWholeAndClosingLeavesNoWal) {
  DbFixture f;
  const std::string path = f.dir() + "/large.db";
  Status error;
  auto db = OpenSqlite(path, true, error);
  ASSERT_NE(db, nullptr) << error.text;
  ASSERT_TRUE(db->Execute("CREATE TABLE T (X)").ok());
  ASSERT_TRUE(db->Begin().ok());
  const std::vector<Value> row = {Value(std::string(2000, 'x'))};
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(db->Execute("INSERT INTO T VALUES (?)", row).ok());
  ASSERT_TRUE(db->Commit().ok());
  // The rows' 6 MB reach the database file itself before the connection closes (waited for,
  // up to a bound, as the copy runs on its own thread).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::filesystem::file_size(path) < 6'000'000 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(std::filesystem::file_size(path), 6'000'000u) << "the WAL was not copied back aside";
  auto count = [&](Database& d) {
    std::unique_ptr<Cursor> rows;
    if (!d.Query("SELECT COUNT(*) FROM T", {}, rows).ok() || !rows->Next()) return std::string();
    return ValueText(rows->Get(0));
  };
  auto other = OpenSqlite(path, false, error);
  ASSERT_NE(other, nullptr) << error.text;
  EXPECT_EQ(count(*other), "3000");
  other.reset();
  db.reset();
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  auto again = OpenSqlite(path, false, error);
  ASSERT_NE(again, nullptr) << error.text;
  EXPECT_EQ(count(*again), "3000");
}

TEST(SqliteDatabase, EmptyStatementText) {
  DbFixture f;
  EXPECT_TRUE(f.db().Execute("  -- nothing\n").ok());
  EXPECT_EQ(f.Rows(" "), RowList{});
}

TEST(SqliteDatabase, TransactionsCommitAndRollBack) {
  DbFixture f;
  f.Exec("CREATE TABLE T (X)");
  auto other = f.OpenAnother();

  ASSERT_TRUE(f.db().Begin().ok());
  ASSERT_TRUE(f.db().Execute("INSERT INTO T VALUES (1)").ok());
  // A statement refused inside the transaction leaves it usable.
  EXPECT_FALSE(f.db().Execute("INSERT INTO NOSUCH VALUES (1)").ok());
  ASSERT_TRUE(f.db().Execute("INSERT INTO T VALUES (2)").ok());
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM T"), "2");
  ASSERT_TRUE(f.db().Rollback().ok());
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM T"), "0");

  ASSERT_TRUE(f.db().Begin().ok());
  ASSERT_TRUE(f.db().Execute("INSERT INTO T VALUES (3)").ok());
  // A second writer cannot begin while the first holds the write lock... only checked without
  // waiting: readers still see the last committed state.
  std::unique_ptr<Cursor> rows;
  ASSERT_TRUE(other->Query("SELECT COUNT(*) FROM T", {}, rows).ok());
  ASSERT_TRUE(rows->Next());
  EXPECT_EQ(ValueText(rows->Get(0)), "0");
  rows.reset();
  ASSERT_TRUE(f.db().Commit().ok());
  ASSERT_TRUE(other->Query("SELECT X FROM T", {}, rows).ok());
  ASSERT_TRUE(rows->Next());
  EXPECT_EQ(ValueText(rows->Get(0)), "3");
  rows.reset();

  EXPECT_FALSE(f.db().Commit().ok()) << "no transaction is open";
}

TEST(SqliteDatabase, ClosingRollsBackAnOpenTransaction) {
  DbFixture f;
  f.Exec("CREATE TABLE T (X)");
  {
    auto writer = f.OpenAnother();
    ASSERT_TRUE(writer->Begin().ok());
    ASSERT_TRUE(writer->Execute("INSERT INTO T VALUES (1)").ok());
    // A cursor still open at the close does not keep the transaction alive.
    std::unique_ptr<Cursor> rows;
    ASSERT_TRUE(writer->Query("SELECT X FROM T", {}, rows).ok());
  }
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM T"), "0");
  // And the write lock is free again.
  ASSERT_TRUE(f.db().Begin().ok());
  ASSERT_TRUE(f.db().Commit().ok());
}

TEST(SqliteDatabase, PeriodLockExcludesOtherConnections) {
  DbFixture f;
  auto a = f.OpenAnother();
  auto b = f.OpenAnother();
  EXPECT_TRUE(a->TryLockPeriod("N|Q|2024|03|01"));
  EXPECT_TRUE(a->TryLockPeriod("N|Q|2024|03|01")) << "the holder may ask again";
  EXPECT_FALSE(b->TryLockPeriod("N|Q|2024|03|01"));
  EXPECT_TRUE(b->TryLockPeriod("N|Q|2024|03|02"));
  // The lock is not SQLite's write lock: the holder of a period can still be written by others.
  ASSERT_TRUE(b->Execute("CREATE TABLE T (X)").ok());
  a.reset();
  EXPECT_TRUE(b->TryLockPeriod("N|Q|2024|03|01"));
  // The locks live on a file of their own beside the database, which takes the database's mode.
  struct stat db {
  }, lock{};
  ASSERT_EQ(::stat(f.path().c_str(), &db), 0);
  ASSERT_EQ(::stat((f.path() + "-tavir-lock").c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 0777, db.st_mode & 0777);
  EXPECT_EQ(lock.st_size, 0);
}

// A process whose connections come and go while one stays open (the web server keeps its
// catalog's connection while runs, explains and reverts open and close their own) keeps that
// connection's locks: another process that opens and closes the file then sees it in use, and
// leaves its WAL where it is. Closing any descriptor of the database file would drop every lock
// the process holds on it; the WAL copied away under the open connection destroys the file.
TEST(SqliteDatabase, ConnectionsThatEndLeaveTheOpenOnesLocksHeld) {
  struct Case {
    const char* what;
    std::function<void(Database&)> use;
  };
  const std::vector<Value> row = {Value(std::int64_t{1})};
  const Case cases[] = {
      {"a period lock", [](Database& db) { EXPECT_TRUE(db.TryLockPeriod("N|Q|2024|03|01")); }},
      {"a block of rows written",
       [&row](Database& db) {
         ASSERT_TRUE(db.Begin().ok());
         const std::string columns[] = {"X"};
         std::vector<Value> values(2000, row[0]);
         const Database::RowBatch batch{"T", columns, "INSERT INTO T (X) VALUES (?)", values};
         ASSERT_TRUE(db.AddRows(std::span(&batch, 1)).ok());
         ASSERT_TRUE(db.Rollback().ok());
       }},
      {"a commit",
       [](Database& db) { ASSERT_TRUE(db.Execute("INSERT INTO T (X) VALUES (2)").ok()); }},
      {"snapshot readers that read and end with their transaction",
       [](Database& db) {
         ASSERT_TRUE(db.Begin().ok());
         for (const auto& reader : db.SnapshotReaders(3)) {
           std::unique_ptr<Cursor> rows;
           ASSERT_TRUE(reader->Query("SELECT COUNT(*) FROM T", {}, rows).ok());
           ASSERT_TRUE(rows->Next());
         }
         ASSERT_TRUE(db.Rollback().ok());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DbFixture f;
    f.Exec("CREATE TABLE T (X)");
    // The connection that stays: it has a commit of its own in the WAL, not yet copied back.
    auto stays = f.OpenAnother();
    ASSERT_TRUE(stays->Execute("INSERT INTO T (X) VALUES (1)").ok());
    {
      auto goes = f.OpenAnother();
      c.use(*goes);
    }
    // Another program opens and closes the file: with the locks held, it must not take the WAL
    // away. (A program of its own: a forked child would share this process's SQLite state.)
    const std::string other = "sqlite3 '" + f.path() + "' 'SELECT COUNT(*) FROM T' >/dev/null";
    ASSERT_EQ(std::system(other.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(f.path() + "-wal"))
        << "the WAL went under an open connection";
    ASSERT_TRUE(stays->Execute("INSERT INTO T (X) VALUES (3)").ok());
    stays.reset();
    EXPECT_EQ(f.One("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(f.One("SELECT COUNT(*) FROM T WHERE X IN (1, 3)"), "2");
  }
}

TEST(SqliteDatabase, PeriodLockExcludesOtherProcesses) {
  DbFixture f;
  ASSERT_TRUE(f.db().TryLockPeriod("period"));
  auto try_in_child = [&](const std::string& key) {
    pid_t pid = fork();
    if (pid == 0) {
      Status error;
      auto db = OpenSqlite(f.path(), false, error);
      _exit(!db ? 2 : db->TryLockPeriod(key) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(try_in_child("period"), 1);
  EXPECT_EQ(try_in_child("another period"), 0);
}

}  // namespace
}  // namespace tavir
