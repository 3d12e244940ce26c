// The database behind the payroll tables. One abstract connection with two backends: an embedded
// SQLite file (the default) and a PostgreSQL server. Callers send SQL text and read result rows
// one at a time; values are passed as bound parameters, never spliced into the text. Everything a
// run writes happens inside one run transaction, so a run that does not end normally leaves
// nothing of its novelties behind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "outside/base/status.h"

namespace tavir {

// A column value: NULL, a whole number, a real or a text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// Rows of one statement, read forward once.
class Cursor {
 public:
  virtual ~Cursor() = default;
  // Moves to the next row; false at the end of the rows or on a read error (see error()).
  virtual bool Next() = 0;
  virtual int ColumnCount() const = 0;
  // The column's name as the database reports it (case as declared or folded).
  virtual std::string ColumnName(int column) const = 0;
  // The current row's value of a column; NULL as std::monostate.
  virtual Value Get(int column) const = 0;
  // The same value, valid until the cursor is asked again or moves: cursors that hold their rows
  // give it without a copy.
  virtual const Value& Ref(int column) const {
    ref_ = Get(column);
    return ref_;
  }
  // The error that ended Next() early, or no error.
  virtual Status error() const = 0;
  // A number the cursors of one prepared statement share (and so one set of columns), for a
  // caller that keeps what it worked out from the column names; 0 when there is none.
  virtual std::uint64_t Shape() const { return 0; }

 protected:
  mutable Value ref_;  // the value Ref gave last, for cursors that make it on demand
};

class Database {
 public:
  virtual ~Database() = default;
  Database() = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Prepares and runs a query. On success `rows` holds the cursor; on refusal the database's code
  // and text.
  virtual Status Query(std::string_view sql, std::span<const Value> params,
                       std::unique_ptr<Cursor>& rows) = 0;
  // Runs a query whose rows are few, read whole at once: no server cursor, and on PostgreSQL one
  // round trip with the statement prepared once per text. The rows stay valid as long as the
  // cursor.
  virtual Status QuerySmall(std::string_view sql, std::span<const Value> params,
                            std::unique_ptr<Cursor>& rows) {
    return Query(sql, params, rows);
  }

  // One query of a batch.
  struct QueryText {
    std::string_view sql;
    std::span<const Value> params;
  };
  // Runs several small queries sent together (one round trip on PostgreSQL). Gives each query's
  // cursor in `rows` and its result in `statuses`, in order; a refused query's cursor is null and
  // leaves the others' results as they would be alone.
  virtual void QueryBatch(std::span<const QueryText> queries,
                          std::vector<std::unique_ptr<Cursor>>& rows,
                          std::vector<Status>& statuses);

  // The same batch in two halves, so that the server works on it while the caller goes on:
  // StartBatch sends it and returns at once; FinishBatch, given the same queries, gives their
  // results as QueryBatch would. Any other call in between first waits for the batch's results;
  // Poll takes in what has arrived without waiting. StartBatch returns false when the backend
  // cannot send ahead (SQLite: there is no server), and FinishBatch false when nothing was sent.
  virtual bool StartBatch(std::span<const QueryText> /*queries*/) { return false; }
  virtual bool FinishBatch(std::span<const QueryText> /*queries*/,
                           std::vector<std::unique_ptr<Cursor>>& /*rows*/,
                           std::vector<Status>& /*statuses*/) {
    return false;
  }
  virtual void Poll() {}

  // Runs `work` on a thread of its own, which then has the connection to itself, after the work
  // started before it: any other use of the connection meanwhile, its cursors' included, first
  // waits until all that work has ended. False, with nothing run, where the backend does not or
  // the process may use one processor only. `work` must not throw.
  virtual bool StartAside(std::function<void()> /*work*/) { return false; }
  // Waits until all the work StartAside started has ended.
  virtual void FinishAside() {}
  // Whether StartAside runs work aside.
  virtual bool WorksAside() const { return false; }

  // Connections of their own for reads of tables the run transaction does not write (the
  // employees' rows read ahead by blocks), each reading exactly what the transaction reads: on
  // PostgreSQL the transaction's snapshot (pg_export_snapshot, SET TRANSACTION SNAPSHOT); on
  // SQLite a read transaction begun while the run transaction holds the database's write lock,
  // so that no commit can come between them, which reads the database file clear of the
  // transaction's own write-ahead log however long it grows. Up to `count`, opened when first
  // asked for within the transaction that Begin began; fewer, or none, where no more can be had
  // (the server refuses another connection, one was lost, outside that transaction, a backend
  // without them). They end with the transaction (Commit, Rollback), their work aside waited
  // for first, and refuse every statement afterwards. Each has a thread of its own for work
  // aside (StartAside) where the process may use a second processor.
  virtual std::vector<std::shared_ptr<Database>> SnapshotReaders(std::size_t /*count*/) {
    return {};
  }

  // Rows for one table: `values` holds `columns.size()` values per row, row after row.
  // `insert_sql` adds one row ("INSERT INTO T (A, B) VALUES (?, ?)").
  struct RowBatch {
    std::string_view table;
    std::span<const std::string> columns;
    std::string_view insert_sql;
    std::span<const Value> values;
  };
  // Adds the rows of every batch, all or none: on a refusal nothing of them stays and the
  // refusal is returned. PostgreSQL copies each table's rows in one COPY; SQLite adds them one by
  // one with the prepared insert.
  virtual Status AddRows(std::span<const RowBatch> batches) = 0;

  // Runs a statement that returns no rows. A failing statement leaves the run transaction usable
  // (the PostgreSQL backend runs it under a savepoint while a transaction is open).
  virtual Status Execute(std::string_view sql, std::span<const Value> params = {}) = 0;
  // Runs a script of several statements (schema creation); no parameters.
  virtual Status ExecuteScript(std::string_view sql) = 0;

  // The run transaction: begun before the run writes anything, committed at its normal end and
  // rolled back otherwise (an open transaction is also rolled back when the connection closes).
  virtual Status Begin() = 0;
  virtual Status Commit() = 0;
  virtual Status Rollback() = 0;

  // Bounds every wait for a lock that another session holds to `timeout_ms`; past it the
  // statement is refused with Fault::kLockTimeout. `on_wait`, when given, is told once per wait
  // that lasts a second, with what the connection waits for, in words for the clerk.
  virtual void SetLockWait(int timeout_ms, std::function<void(const std::string&)> on_wait) = 0;
  // While held, waits are bounded as before but not told: statements run again after a refusal
  // (a block's rows added one by one) meet a wait that was told already.
  virtual void HoldWaitNotices(bool /*hold*/) {}

  // Takes the exclusive lock of one payroll period (key names it) for as long as this connection
  // lives. False when another connection holds it; never waits.
  virtual bool TryLockPeriod(std::string_view key) = 0;

  // Before a transaction that posts novelties or takes them back: waits, bounded as every lock
  // wait is, for the right to post for one payroll (`key` names it) or, with `every`, for all of
  // them (a run by employee group, whose employees may be of any payroll); held until
  // ReleasePosting or the connection's end. The transaction's reads then see every posting that
  // held it before, so two runs over the same employees never both miss each other's novelties.
  // SQLite has nothing to do: its write transaction already excludes every other writer.
  virtual Status LockPosting(std::string_view /*key*/, bool /*every*/) { return Status::Ok(); }
  virtual void ReleasePosting() {}

  // A column expression that orders a table's rows by the order they were added ("rowid").
  virtual std::string AddedOrderColumn() const = 0;
  // The SQL operator that joins two text columns ("||").
  virtual std::string ConcatOperator() const = 0;
  // The backend's kind: "sqlite" or "postgresql".
  virtual std::string Kind() const = 0;
  // The database as shown to people: a path, or a URI with any password removed.
  virtual std::string DisplayName() const = 0;
  // The database's own files (SQLite: the database, its WAL, shared-memory and journal files,
  // the period lock file); none for a server's database.
  virtual std::vector<std::string> OwnFiles() const { return {}; }
};

// Opens the database that `target` names: a SQLite file path (optionally "sqlite:PATH") or a
// "postgresql://" URI. With create false a missing SQLite file is an error. On failure returns
// null and leaves the reason (never holding a password) in `status`.
std::unique_ptr<Database> OpenDatabase(const std::string& target, bool create, Status& status);

// Whether writing a file at `path` would write one of the database's own files, by name or as
// another name of the same file. An output that a person names is checked before it is opened:
// besides what it would overwrite, opening and closing a descriptor of the database file drops
// every lock the process holds on it, the locks of its other connections included.
bool OwnsFile(const Database& db, const std::string& path);
// The same for the files of folder `dir` whose names start with `prefix` and end with `suffix`
// (numbered pages).
bool OwnsFileLike(const Database& db, const std::string& dir, std::string_view prefix,
                  std::string_view suffix);

// The target as it may be shown or logged: a URI loses its password, a path stays as it is.
std::string RedactDatabaseSpec(const std::string& target);

}  // namespace tavir
