// The SQLite backend: one connection to a database file in WAL mode, with a small cache of
// prepared statements and period locks on a lock file beside it. A thread of the
// connection's own runs work aside (the next block's reads, the last block's writes), and a large
// WAL is copied back into the database file by a second connection on a thread of its own.
// Within the run transaction, snapshot readers (more connections, each with its own thread) read
// the employees' rows ahead: their read transactions begin while the run transaction holds the
// write lock, so they read what it reads, from the database file and the WAL as it was when the
// run began, however many pages the run adds to the WAL meanwhile. All of them are SQLite's own
// connections: SQLite keeps the locks of one file in a process together, so a connection that
// ends never drops those another one holds.
#include "outside/db/sqlite_database.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "outside/base/process.h"
#include "outside/db/aside.h"
#include "outside/db/database.h"
#include "outside/db/period_lock_file.h"

namespace tavir {
namespace {

// Statements kept prepared for reuse; the run sends the same few statement texts many times.
constexpr std::size_t kStatementCacheSize = 64;
constexpr int kBusyTimeoutMs = 30000;
// Rows added together from which their pages are written out at once (a block's rows; the rows
// added again one by one after a refusal are not).
constexpr std::size_t kBlockOfRows = 1000;
// A snapshot reader's page cache: its reads go through the per-employee tables in employee order,
// block after block, and need their indexes' upper pages and the block's own.
constexpr const char* kReaderCache = "PRAGMA cache_size=-2048";

// One prepared statement. Shared between the cache and at most one live cursor; the last owner
// finalizes it.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  bool in_use = false;       // a cursor or a running Execute holds it
  std::uint64_t serial = 0;  // this connection's number for the statement, from 1
  // The values Execute left bound, in place (the statement points into them): the next Execute
  // binds only what changed. Empty when the bindings are not Execute's.
  std::vector<Value> bound;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt); }
};

// The kind of fault behind a result code, by its primary code.
Fault FaultOf(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Fault::kLockTimeout;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return Fault::kReadOnly;
    case SQLITE_FULL:
      return Fault::kDiskFull;
    default:
      return Fault::kOther;
  }
}

Status ErrorOf(sqlite3* db) {
  int code = sqlite3_extended_errcode(db);
  if (code == SQLITE_OK) code = SQLITE_ERROR;
  Status e{code, sqlite3_errmsg(db)};
  e.fault = FaultOf(code);
  return e;
}

// The wait for a lock another connection holds: SQLite asks again and again while the lock is
// held; this answers after a growing pause, says once that the run waits when a second has gone,
// and gives up when the time allowed has gone.
struct BusyWait {
  int timeout_ms = kBusyTimeoutMs;
  std::function<void(const std::string&)> on_wait;
  std::string what;
  std::chrono::steady_clock::time_point start;
  bool told = false;

  static int Handle(void* self, int count) {
    auto& w = *static_cast<BusyWait*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
      w.start = now;
      w.told = false;
    }
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - w.start).count();
    if (waited >= w.timeout_ms) return 0;
    if (!w.told && waited >= 1000 && w.on_wait) {
      w.told = true;
      w.on_wait(w.what);
    }
    const long pause = std::min<long>({1L + count * 5L, 100L, w.timeout_ms - waited});
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    return 1;
  }
};

class SqliteCursor : public Cursor {
 public:
  // `first` is the result of the first step, taken when the query ran so that a refusal shows up
  // there rather than at the first row.
  SqliteCursor(sqlite3* db, std::shared_ptr<Statement> statement, int first,
               std::shared_ptr<Aside> aside)
      : db_(db), statement_(std::move(statement)), pending_(first), aside_(std::move(aside)) {
    if (pending_ != SQLITE_ROW && pending_ != SQLITE_DONE) error_ = ErrorOf(db_);
  }
  ~SqliteCursor() override {
    aside_->Wait();
    if (statement_) {
      sqlite3_reset(statement_->stmt);
      sqlite3_clear_bindings(statement_->stmt);
      statement_->in_use = false;
    }
  }

  bool Next() override {
    if (done_) return false;
    aside_->Wait();
    int rc;
    if (pending_ != -1) {
      rc = pending_;
      pending_ = -1;
    } else {
      rc = sqlite3_step(statement_->stmt);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) error_ = ErrorOf(db_);
    }
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    return false;
  }

  int ColumnCount() const override {
    aside_->Wait();
    return sqlite3_column_count(statement_->stmt);
  }

  std::string ColumnName(int column) const override {
    aside_->Wait();
    const char* name = sqlite3_column_name(statement_->stmt, column);
    return name ? name : "";
  }

  Value Get(int column) const override {
    aside_->Wait();
    sqlite3_stmt* s = statement_->stmt;
    if (column < 0 || column >= sqlite3_column_count(s)) return Value();
    switch (sqlite3_column_type(s, column)) {
      case SQLITE_INTEGER:
        return Value(static_cast<std::int64_t>(sqlite3_column_int64(s, column)));
      case SQLITE_FLOAT:
        return Value(sqlite3_column_double(s, column));
      case SQLITE_TEXT:
      case SQLITE_BLOB: {
        const unsigned char* text = sqlite3_column_text(s, column);
        int n = sqlite3_column_bytes(s, column);
        return Value(
            std::string(reinterpret_cast<const char*>(text ? text : (const unsigned char*)""),
                        static_cast<std::size_t>(n)));
      }
      default:
        return Value();
    }
  }

  // The value in a buffer of the cursor's own, whose text keeps its room from row to row.
  const Value& Ref(int column) const override {
    aside_->Wait();
    sqlite3_stmt* s = statement_->stmt;
    const int type = column >= 0 && column < sqlite3_column_count(s)
                         ? sqlite3_column_type(s, column)
                         : SQLITE_NULL;
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
      ref_ = Get(column);
      return ref_;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    const std::string_view view(text ? text : "",
                                static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
    if (auto* held = std::get_if<std::string>(&ref_)) {
      held->assign(view);
    } else {
      ref_ = std::string(view);
    }
    return ref_;
  }

  Status error() const override { return error_; }
  std::uint64_t Shape() const override { return statement_ ? statement_->serial : 0; }

 private:
  sqlite3* db_;
  std::shared_ptr<Statement> statement_;
  int pending_;  // result of a step not yet handed out by Next(), or -1
  std::shared_ptr<Aside> aside_;
  bool done_ = false;
  Status error_;
};

// Copies a large WAL back into the database file on a thread and a connection of its own, once a
// commit has made it large. A commit is durable when its WAL frames are synced; the copy only
// keeps the WAL from growing, and SQLite would otherwise make it inside the commit itself, while
// the committing program waits. The connection's own close copies whatever is left and removes
// the WAL. A copy that fails leaves the WAL as it is, as SQLite's own copy would.
class WalCopier {
 public:
  explicit WalCopier(std::string path) : path_(std::move(path)) {}
  ~WalCopier() { Wait(); }
  WalCopier(const WalCopier&) = delete;
  WalCopier& operator=(const WalCopier&) = delete;

  // After a commit of `db` that left `frames` frames in the WAL.
  void Committed(sqlite3* db, int frames) {
    if (frames < kFrames) return;
    if (thread_.joinable()) {
      if (!done_) return;  // the copy under way takes these frames too, or the next one does
      thread_.join();
    }
    done_ = false;
    try {
      thread_ = std::thread([this] {
        Copy();
        done_ = true;
      });
    } catch (const std::system_error&) {
      // No thread to be had: copied here, as SQLite itself does.
      (void)sqlite3_wal_checkpoint(db, nullptr);
    }
  }

  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  // SQLite's own point for copying the WAL back.
  static constexpr int kFrames = 1000;

  void Copy() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK &&
        // A connection learns that the database is in WAL mode when it first reads it: before
        // that, a checkpoint copies nothing.
        sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK) {
      // Passive: it copies what no reader still needs and waits for nobody.
      (void)sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
  }

  std::string path_;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

Status Setup(sqlite3* db, const char* sql);

class SqliteDatabase : public Database {
 public:
  // With `reader` set, a snapshot reader of a run transaction (SnapshotReaders): its own read
  // transaction is open already, and it serves queries only, until End.
  SqliteDatabase(sqlite3* db, std::string path, bool reader = false)
      : db_(db), path_(std::move(path)), wal_(path_), reader_(reader) {
    // Replaces SQLite's copying of the WAL inside the commit that fills it.
    if (!reader_) sqlite3_wal_hook(db_, &SqliteDatabase::AfterCommit, this);
  }

  ~SqliteDatabase() override {
    EndReaders();
    End();
  }

  Status Query(std::string_view sql, std::span<const Value> params,
               std::unique_ptr<Cursor>& rows) override {
    aside_->Wait();
    rows.reset();
    if (db_ == nullptr) return Ended();
    std::shared_ptr<Statement> st;
    if (Status e = Prepare(sql, st); !e.ok()) return e;
    if (Status e = Bind(*st, params); !e.ok()) {
      Release(*st);
      return e;
    }
    int rc = st->stmt ? sqlite3_step(st->stmt) : SQLITE_DONE;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      Status e = ErrorOf(db_);
      Release(*st);
      return e;
    }
    if (!st->stmt) {
      // An empty statement text: a cursor with no rows and no columns over a trivial statement.
      Release(*st);
      return Query("SELECT 1 WHERE 0", {}, rows);
    }
    rows = std::make_unique<SqliteCursor>(db_, std::move(st), rc, aside_);
    return {};
  }

  Status Execute(std::string_view sql, std::span<const Value> params) override {
    aside_->Wait();
    if (db_ == nullptr || reader_) return Ended();
    std::shared_ptr<Statement> st;
    if (Status e = Prepare(sql, st); !e.ok()) return e;
    Status result = Run(*st, params);
    st->in_use = false;
    return result;
  }

  // Each batch's insert is prepared once for all its rows. The pages that a block's rows filled
  // are then written to the WAL: SQLite keeps a transaction's changed pages in its cache until
  // they fill nine tenths of it, which left the block reads a tenth; written, they are pages the
  // cache may give back.
  Status AddRows(std::span<const RowBatch> batches) override {
    aside_->Wait();
    if (db_ == nullptr || reader_) return Ended();
    if (Status e = Execute("SAVEPOINT tavir_rows", {}); !e.ok()) return e;
    Status result;
    std::size_t rows = 0;
    for (const RowBatch& b : batches) {
      const std::size_t width = b.columns.size();
      if (width == 0) continue;
      rows += b.values.size() / width;
      std::shared_ptr<Statement> st;
      if (result = Prepare(b.insert_sql, st); !result.ok()) break;
      for (std::size_t at = 0; result.ok() && at + width <= b.values.size(); at += width) {
        result = Run(*st, b.values.subspan(at, width));
      }
      st->in_use = false;
      if (!result.ok()) break;
    }
    if (!result.ok()) {
      (void)Execute("ROLLBACK TO SAVEPOINT tavir_rows", {});
      (void)Execute("RELEASE SAVEPOINT tavir_rows", {});
      return result;
    }
    result = Execute("RELEASE SAVEPOINT tavir_rows", {});
    if (result.ok() && rows >= kBlockOfRows) (void)sqlite3_db_cacheflush(db_);
    return result;
  }

  Status ExecuteScript(std::string_view sql) override {
    aside_->Wait();
    if (db_ == nullptr || reader_) return Ended();
    std::string text(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return {};
    Status e{sqlite3_extended_errcode(db_), message ? message : sqlite3_errmsg(db_)};
    if (e.code == SQLITE_OK) e.code = rc;
    e.fault = FaultOf(e.code);
    sqlite3_free(message);
    return e;
  }

  // The write lock from the start (IMMEDIATE): no other connection commits until this
  // transaction ends, which is what lets its snapshot readers read what it reads.
  Status Begin() override {
    Status e = Execute("BEGIN IMMEDIATE", {});
    run_transaction_ = e.ok();
    no_more_readers_ = false;
    return e;
  }
  // The readers end first: a reader still open would keep the copy of the WAL after the commit
  // from reaching the run's pages.
  Status Commit() override {
    EndReaders();
    return Execute("COMMIT", {});
  }
  Status Rollback() override {
    EndReaders();
    return Execute("ROLLBACK", {});
  }

  std::vector<std::shared_ptr<Database>> SnapshotReaders(std::size_t count) override {
    if (reader_ || !run_transaction_) return {};
    // Without a WAL (a file system where SQLite could not make one) a reader's lock would keep
    // the run from writing its pages to the file: the run then reads on its own connection.
    if (readers_.empty() && !no_more_readers_ && !InWalMode()) no_more_readers_ = true;
    while (readers_.size() < count && !no_more_readers_) {
      std::shared_ptr<SqliteDatabase> reader = OpenReader();
      if (!reader) {
        no_more_readers_ = true;
        break;
      }
      readers_.push_back(std::move(reader));
    }
    return {readers_.begin(),
            readers_.begin() + static_cast<std::ptrdiff_t>(std::min(count, readers_.size()))};
  }

  bool StartAside(std::function<void()> work) override {
    return several_processors_ && aside_->Start(std::move(work));
  }
  void FinishAside() override { aside_->Wait(); }
  bool WorksAside() const override { return several_processors_; }

  bool TryLockPeriod(std::string_view key) override {
    aside_->Wait();
    if (db_ == nullptr || reader_) return false;
    if (!period_locks_) {
      const char* file = sqlite3_db_filename(db_, "main");
      period_locks_ = std::make_unique<PeriodLockFile>(file && *file ? file : path_);
    }
    return period_locks_->TryLock(key);
  }

  void SetLockWait(int timeout_ms, std::function<void(const std::string&)> on_wait) override {
    aside_->Wait();
    if (db_ == nullptr) return;
    wait_.timeout_ms = timeout_ms;
    wait_.on_wait = std::move(on_wait);
    wait_.what = "que otra sesión libere la base de datos " + path_;
    sqlite3_busy_handler(db_, &BusyWait::Handle, &wait_);
  }

  std::string AddedOrderColumn() const override { return "rowid"; }
  std::string ConcatOperator() const override { return "||"; }
  std::string Kind() const override { return "sqlite"; }
  std::string DisplayName() const override { return path_; }

  std::vector<std::string> OwnFiles() const override {
    const char* file = db_ != nullptr ? sqlite3_db_filename(db_, "main") : nullptr;
    const std::string db = file && *file ? file : path_;
    return {db, db + "-wal", db + "-shm", db + "-journal", PeriodLockFile::PathFor(db)};
  }

 private:
  // A prepared statement for `sql`: the cached one when it is free, else a fresh one (cached when
  // the text was not cached yet). A statement text of only blanks or comments gives a Statement
  // whose stmt is null.
  Status Prepare(std::string_view sql, std::shared_ptr<Statement>& out) {
    auto found = index_.find(sql);
    if (found != index_.end()) {
      auto entry = found->second;
      if (!entry->second->in_use) {
        cache_.splice(cache_.begin(), cache_, entry);  // most recently used first
        out = entry->second;
        out->in_use = true;
        return {};
      }
    }
    auto st = std::make_shared<Statement>();
    st->serial = ++statements_prepared_;
    std::string text(sql);
    int rc = sqlite3_prepare_v3(db_, text.data(), static_cast<int>(text.size()),
                                SQLITE_PREPARE_PERSISTENT, &st->stmt, nullptr);
    if (rc != SQLITE_OK) return ErrorOf(db_);
    st->in_use = true;
    if (found == index_.end() && st->stmt) {
      cache_.emplace_front(text, st);
      index_.emplace(std::move(text), cache_.begin());
      if (cache_.size() > kStatementCacheSize) {
        // A dropped statement that a cursor still holds lives on until that cursor ends.
        index_.erase(cache_.back().first);
        cache_.pop_back();
      }
    }
    out = std::move(st);
    return {};
  }

  // Binds a query's values; texts are copied, as its cursor steps later.
  Status Bind(Statement& st, std::span<const Value> params) {
    st.bound.clear();
    if (!st.stmt) {
      if (params.empty()) return {};
      return Status{SQLITE_RANGE, "values given for an empty statement"};
    }
    if (Status e = CheckCount(st, params); !e.ok()) return e;
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (BindOne(st, i, params[i], SQLITE_TRANSIENT) != SQLITE_OK) return ErrorOf(db_);
    }
    return {};
  }

  // Refuses a value count other than the statement's.
  static Status CheckCount(const Statement& st, std::span<const Value> params) {
    int expected = sqlite3_bind_parameter_count(st.stmt);
    if (expected == static_cast<int>(params.size())) return {};
    return Status{SQLITE_RANGE,
                  fmt::format("the statement takes {} values, {} given", expected, params.size())};
  }

  // Binds value v to parameter i (from 0); a text is copied or kept in place as `text_kind` says.
  static int BindOne(const Statement& st, std::size_t i, const Value& v,
                     sqlite3_destructor_type text_kind) {
    const int at = static_cast<int>(i) + 1;
    if (const auto* n = std::get_if<std::int64_t>(&v)) return sqlite3_bind_int64(st.stmt, at, *n);
    if (const auto* d = std::get_if<double>(&v)) return sqlite3_bind_double(st.stmt, at, *d);
    if (const auto* s = std::get_if<std::string>(&v)) {
      return sqlite3_bind_text64(st.stmt, at, s->data(), s->size(), text_kind, SQLITE_UTF8);
    }
    return sqlite3_bind_null(st.stmt, at);
  }

  // Runs a prepared statement that returns no rows with `params`, and leaves it ready for the next
  // run. The bindings stay: they point into st.bound, which lives as long as the statement.
  Status Run(Statement& st, std::span<const Value> params) {
    if (!st.stmt) return {};
    Status result = BindChanged(st, params);
    if (result.ok()) {
      int rc;
      while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) result = ErrorOf(db_);
    }
    sqlite3_reset(st.stmt);
    return result;
  }

  // Binds an Execute's values from the statement's own copies, rebinding only those that differ
  // from the last Execute of the statement: a novelty shares most of its columns with the one
  // before it.
  Status BindChanged(Statement& st, std::span<const Value> params) {
    if (Status e = CheckCount(st, params); !e.ok()) return e;
    const bool all = st.bound.size() != params.size();
    if (all) st.bound.assign(params.size(), Value());
    for (std::size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      Value& kept = st.bound[i];
      if (!all && SameValue(kept, v)) continue;
      if (const auto* s = std::get_if<std::string>(&v); s && kept.index() == v.index()) {
        std::get<std::string>(kept).assign(*s);  // keeps the copy's room
      } else {
        kept = v;
      }
      const int rc = BindOne(st, i, kept, SQLITE_STATIC);
      if (rc != SQLITE_OK) {
        st.bound.clear();  // what is bound is no longer known
        return ErrorOf(db_);
      }
    }
    return {};
  }

  // Equal for binding: the same kind and the same value, reals bit for bit (so -0.0 and 0.0, or
  // two NaNs, are bound anew).
  static bool SameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (const auto* d = std::get_if<double>(&a)) {
      return std::memcmp(d, &std::get<double>(b), sizeof(double)) == 0;
    }
    return a == b;
  }

  static int AfterCommit(void* self, sqlite3* db, const char*, int frames) {
    static_cast<SqliteDatabase*>(self)->wal_.Committed(db, frames);
    return SQLITE_OK;
  }

  void Release(Statement& st) {
    if (st.stmt) {
      sqlite3_reset(st.stmt);
      sqlite3_clear_bindings(st.stmt);
    }
    st.bound.clear();
    st.in_use = false;
  }

  static Status Ended() { return Status{SQLITE_MISUSE, "the connection's transaction has ended"}; }

  // Waits for the work aside, rolls back what is open and closes the connection.
  void End() {
    aside_->Stop();
    if (db_ == nullptr) return;
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    wal_.Wait();
    // Statements still held by live cursors keep the connection open as a zombie until the last
    // one is finalized (sqlite3_close_v2).
    cache_.clear();
    index_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  // The snapshot readers end with the run transaction.
  void EndReaders() {
    run_transaction_ = false;
    for (const auto& reader : readers_) reader->End();
    readers_.clear();
  }

  // Whether the database's journal is a WAL.
  bool InWalMode() {
    sqlite3_stmt* st = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* mode = sqlite3_column_text(st, 0);
      wal = mode != nullptr && std::strcmp(reinterpret_cast<const char*>(mode), "wal") == 0;
    }
    sqlite3_finalize(st);
    return wal;
  }

  // A snapshot reader of the run transaction open on this connection: a connection of its own
  // whose read transaction begins now, while this one holds the write lock. Null when it cannot
  // be had.
  std::shared_ptr<SqliteDatabase> OpenReader() {
    const char* file = sqlite3_db_filename(db_, "main");
    const std::string path = file && *file ? file : path_;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      sqlite3_close_v2(raw);
      return nullptr;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, wait_.timeout_ms);
    // The read transaction begins at its first read: here, not at the first block's.
    for (const char* setup :
         {"PRAGMA query_only=1", kReaderCache, "BEGIN", "SELECT COUNT(*) FROM sqlite_schema"}) {
      if (!Setup(raw, setup).ok()) {
        sqlite3_close_v2(raw);
        return nullptr;
      }
    }
    return std::make_shared<SqliteDatabase>(raw, path, true);
  }

  using CacheList = std::list<std::pair<std::string, std::shared_ptr<Statement>>>;

  sqlite3* db_;
  std::string path_;
  CacheList cache_;
  std::uint64_t statements_prepared_ = 0;
  std::map<std::string, CacheList::iterator, std::less<>> index_;
  std::unique_ptr<PeriodLockFile> period_locks_;  // opened at the first period lock
  BusyWait wait_;
  WalCopier wal_;
  std::shared_ptr<Aside> aside_ = std::make_shared<Aside>();
  const bool several_processors_ = SeveralProcessors();
  const bool reader_;             // a snapshot reader (SnapshotReaders)
  bool run_transaction_ = false;  // Begin's transaction is open
  bool no_more_readers_ = false;  // a reader could not be had in this transaction
  std::vector<std::shared_ptr<SqliteDatabase>> readers_;
};

// Runs a setup statement at open; the database's text on failure.
Status Setup(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
  Status e = Status::Failure(message ? message : sqlite3_errmsg(db));
  sqlite3_free(message);
  return e;
}

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string& path, bool create, Status& status) {
  status = Status::Ok();
  if (path.empty()) {
    status = Status::Failure("Falta la base de datos (--db)");
    return nullptr;
  }
  struct stat info {};
  if (!create && ::stat(path.c_str(), &info) != 0) {
    status = Status::Failure(
        fmt::format("No se puede abrir la base de datos \"{}\": el archivo no existe", path));
    return nullptr;
  }
  // Memory statistics take a global mutex on every allocation; the run does not read them. The
  // call only takes effect before SQLite is first initialised, and is harmless after.
  static const bool kConfigured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)kConfigured;
  sqlite3* raw = nullptr;
  // A connection serves one thread at a time, so it needs no mutex of its own.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  if (rc != SQLITE_OK) {
    status = Status::Failure(fmt::format("No se puede abrir la base de datos \"{}\": {}", path,
                                         raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    sqlite3_close_v2(raw);
    return nullptr;
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);  // until SetLockWait gives the run's own bound
  // The schema query reads the file's header, so a file that is not a database fails here and
  // not at the run's first statement. FULL sync keeps a committed run across a power loss.
  // A page cache of 32 MB (SQLite's default is 2 MB): the blocks of a large payroll read pages
  // all over its file, the same pages again block after block.
  for (const char* setup : {"PRAGMA schema_version", "PRAGMA journal_mode=WAL",
                            "PRAGMA synchronous=FULL", "PRAGMA cache_size=-32768"}) {
    if (Status e = Setup(raw, setup); !e.ok()) {
      status = Status::Failure(
          fmt::format("No se puede abrir la base de datos \"{}\": {}", path, e.text));
      sqlite3_close_v2(raw);
      return nullptr;
    }
  }
  return std::make_unique<SqliteDatabase>(raw, path);
}

}  // namespace tavir
