// The snapshot readers of a run transaction (Database::SnapshotReaders), on both backends: each
// is a connection of its own that reads what the run transaction reads (not what others commit
// meanwhile, nor the run's own writes, nor, on SQLite, anything of its write-ahead log past the
// run's start); they work aside on threads of their own; they end with the transaction and then
// refuse every statement; a new transaction gives readers of its own snapshot. PostgreSQL: each
// reader is a server session named tavir-reader, in the run's search path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "outside/db/database.h"
#include "outside/db/postgres_database.h"
#include "support/db_fixture.h"
#include "support/servers.h"

namespace tavir {
namespace {

std::string First(Database& db, const std::string& sql) {
  std::unique_ptr<Cursor> rows;
  Status e = db.QuerySmall(sql, {}, rows);
  if (!e.ok()) return "refused: " + e.text;
  if (!rows->Next()) return "";
  return testing::ValueText(rows->Get(0));
}

// Two connections to one database of a backend, the table T(X) holding 1 and 2, and W(X) empty.
class SnapshotReaders : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "sqlite") {
      sqlite_ = std::make_unique<testing::DbFixture>();
      run_ = sqlite_->OpenAnother();
      other_ = sqlite_->OpenAnother();
    } else {
      const char* uri = std::getenv("TAVIR_TEST_PG_URI");
      if (uri == nullptr || *uri == '\0') {
        TAVIR_NEED_SERVER(false, "the PostgreSQL test server (TAVIR_TEST_PG_URI)");
      }
      uri_ = uri;
      schema_ = "sr_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
      for (char& c : schema_) {
        if (c == '/') c = '_';
      }
      run_ = Connect();
      ASSERT_TRUE(run_->Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE").ok());
      ASSERT_TRUE(run_->Execute("CREATE SCHEMA " + schema_).ok());
      ASSERT_TRUE(run_->Execute("SET search_path TO " + schema_).ok());
      other_ = Connect();
      ASSERT_TRUE(other_->Execute("SET search_path TO " + schema_).ok());
    }
    ASSERT_TRUE(run_->Execute("CREATE TABLE T (X INTEGER)").ok());
    ASSERT_TRUE(run_->Execute("CREATE TABLE W (X INTEGER)").ok());
    ASSERT_TRUE(run_->Execute("INSERT INTO T (X) VALUES (1), (2)").ok());
  }
  void TearDown() override {
    run_.reset();
    other_.reset();
    if (!schema_.empty()) {
      if (auto db = Connect()) (void)db->Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    }
  }
  std::unique_ptr<Database> Connect() {
    Status error;
    auto db = OpenPostgres(uri_, error);
    EXPECT_TRUE(db) << error.text;
    return db;
  }
  // Readers named tavir-reader on the server (PostgreSQL), -1 on SQLite.
  int ServerReaders() {
    if (GetParam() == "sqlite") return -1;
    return std::stoi(First(*other_,
                           "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name "
                           "= 'tavir-reader' AND datname = current_database()"));
  }

  std::unique_ptr<testing::DbFixture> sqlite_;
  std::string uri_, schema_;
  std::unique_ptr<Database> run_, other_;
};

TEST_P(SnapshotReaders, ReadWhatTheRunTransactionReads) {
  EXPECT_TRUE(run_->SnapshotReaders(3).empty()) << "outside a transaction";
  ASSERT_TRUE(run_->Begin().ok());
  ASSERT_EQ(First(*run_, "SELECT COUNT(*) FROM T"), "2");
  // Another session's commit after the run's start: on SQLite the run holds the write lock, so
  // none can come; on PostgreSQL it comes, and the run does not see it.
  other_->SetLockWait(200, nullptr);
  const Status added = other_->Execute("INSERT INTO T (X) VALUES (3)");
  EXPECT_EQ(added.ok(), GetParam() == "postgresql") << added.text;
  // The run's own write, in pages of the WAL that only the run may read on SQLite.
  ASSERT_TRUE(run_->Execute("INSERT INTO W (X) VALUES (7)").ok());
  ASSERT_EQ(First(*run_, "SELECT COUNT(*) FROM W"), "1");

  std::vector<std::shared_ptr<Database>> readers = run_->SnapshotReaders(3);
  ASSERT_EQ(readers.size(), 3u);
  EXPECT_EQ(ServerReaders(), GetParam() == "sqlite" ? -1 : 3);
  for (auto& reader : readers) {
    EXPECT_EQ(First(*reader, "SELECT COUNT(*) FROM T"), "2");
    EXPECT_EQ(First(*reader, "SELECT COUNT(*) FROM W"), "0");
    // The same readers when asked again, fewer when fewer are asked for.
    EXPECT_EQ(run_->SnapshotReaders(3).size(), 3u);
    EXPECT_EQ(run_->SnapshotReaders(1).front(), readers.front());
  }
  // Each works on a thread of its own, all at once.
  std::vector<std::string> aside(readers.size());
  for (std::size_t i = 0; i < readers.size(); ++i) {
    Database& reader = *readers[i];
    if (!reader.StartAside(
            [&reader, &aside, i] { aside[i] = First(reader, "SELECT SUM(X) FROM T"); })) {
      aside[i] = First(reader, "SELECT SUM(X) FROM T");
    }
  }
  for (auto& reader : readers) reader->FinishAside();
  EXPECT_EQ(aside, std::vector<std::string>(readers.size(), "3"));
  // Statements other than queries are refused.
  EXPECT_FALSE(readers[0]->Execute("INSERT INTO T (X) VALUES (9)").ok());

  ASSERT_TRUE(run_->Commit().ok());
  for (auto& reader : readers) {
    EXPECT_EQ(First(*reader, "SELECT COUNT(*) FROM T").rfind("refused", 0), 0u);
  }
  EXPECT_TRUE(run_->SnapshotReaders(3).empty()) << "after the transaction";

  // The next transaction's readers read its own snapshot.
  ASSERT_TRUE(run_->Begin().ok());
  const std::string now = First(*run_, "SELECT COUNT(*) FROM T");
  EXPECT_EQ(now, GetParam() == "sqlite" ? "2" : "3");
  std::vector<std::shared_ptr<Database>> next = run_->SnapshotReaders(2);
  ASSERT_EQ(next.size(), 2u);
  for (auto& reader : next) EXPECT_EQ(First(*reader, "SELECT COUNT(*) FROM T"), now);
  ASSERT_TRUE(run_->Rollback().ok());
  for (auto& reader : next) {
    EXPECT_EQ(First(*reader, "SELECT COUNT(*) FROM T").rfind("refused", 0), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, SnapshotReaders, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tavir
