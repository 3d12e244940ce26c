/*
 * Records the reads made through a database connection in a binary log, and plays such a log back
 * on a given connection. The recording wrapper forwards calls to the real database, logs the
 * queries that succeed and wraps their cursors, which then log their own fetches and end under the
 * query's number. The wrapper and its cursors share one writer, so the file is closed when the
 * last of them is gone. Replay takes the events in order, keeping open cursors by number and
 * tracking whether a transaction is running.
 */
#include "outside/db/read_log.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace tavir {
namespace {

// The log is a sequence of events, numbers in the machine's byte order (a log is replayed on the
// machine that wrote it):
//   'Q' id:u32 text:str count:u32 value*   a query ran; its cursor is called id
//   'N' id:u32                             one Next() on cursor id
//   'C' id:u32                             cursor id ended
//   'B'                                    the run transaction began
//   'E'                                    the run transaction ended (commit or rollback)
// str is length:u32 then the bytes; a value is a kind byte (0 NULL, 1 whole, 2 real, 3 text)
// then an i64, an f64 or a str.
constexpr char kQuery = 'Q', kNext = 'N', kClose = 'C', kBegin = 'B', kEnd = 'E';

// Owns the file and closes it on destruction, hence not copyable. The format has no padding or
// field marks, so fields must be written in exactly the order LogReader takes them. The 1 MiB
// buffer gathers the many small writes.
class LogWriter {
 public:
  explicit LogWriter(std::FILE* file) : file_(file) {
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  }
  ~LogWriter() { std::fclose(file_); }
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  void Event(char kind) { std::fputc(kind, file_); }
  void Event(char kind, std::uint32_t id) {
    Event(kind);
    Word(id);
  }
  // For id 1, the text "SELECT 1" and one whole parameter this writes 30 bytes: 1 for the kind, 4
  // for the id, 4 + 8 for the text, 4 for the count, then 1 + 8 for the value.
  void Query(std::uint32_t id, std::string_view sql, std::span<const Value> params) {
    Event(kQuery, id);
    Text(sql);
    Word(static_cast<std::uint32_t>(params.size()));
    for (const Value& v : params) {
      if (const auto* n = std::get_if<std::int64_t>(&v)) {
        std::fputc(1, file_);
        Raw(*n);
      } else if (const auto* d = std::get_if<double>(&v)) {
        std::fputc(2, file_);
        Raw(*d);
      } else if (const auto* s = std::get_if<std::string>(&v)) {
        std::fputc(3, file_);
        Text(*s);
      } else {
        std::fputc(0, file_);
      }
    }
  }

 private:
  template <class T>
  void Raw(T v) {
    unsigned char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    std::fwrite(b, 1, sizeof v, file_);
  }
  void Word(std::uint32_t v) { Raw(v); }
  void Text(std::string_view s) {
    Word(static_cast<std::uint32_t>(s.size()));
    std::fwrite(s.data(), 1, s.size(), file_);
  }

  std::FILE* file_;
};

class RecordingCursor : public Cursor {
 public:
  RecordingCursor(std::unique_ptr<Cursor> inner, std::shared_ptr<LogWriter> log, std::uint32_t id)
      : inner_(std::move(inner)), log_(std::move(log)), id_(id) {}
  // The body of a destructor runs before the members are destroyed, so the end is logged while the
  // inner cursor still exists. The shared log_ keeps the writer alive even if the database wrapper
  // has gone first.
  ~RecordingCursor() override { log_->Event(kClose, id_); }
  bool Next() override {
    // Logged before the fetch, whatever it returns: reading a three-row result to its end leaves
    // four 'N' events, and replay makes the same four calls.
    log_->Event(kNext, id_);
    return inner_->Next();
  }
  int ColumnCount() const override { return inner_->ColumnCount(); }
  std::string ColumnName(int column) const override { return inner_->ColumnName(column); }
  Value Get(int column) const override { return inner_->Get(column); }
  std::uint64_t Shape() const override { return inner_->Shape(); }
  Status error() const override { return inner_->error(); }

 private:
  std::unique_ptr<Cursor> inner_;
  std::shared_ptr<LogWriter> log_;
  std::uint32_t id_;
};

class RecordingDatabase : public Database {
 public:
  RecordingDatabase(std::unique_ptr<Database> inner, std::shared_ptr<LogWriter> log)
      : inner_(std::move(inner)), log_(std::move(log)) {}

  Status Query(std::string_view sql, std::span<const Value> params,
               std::unique_ptr<Cursor>& rows) override {
    Status e = inner_->Query(sql, params, rows);
    if (e.ok()) Log(sql, params, rows);
    return e;
  }
  Status QuerySmall(std::string_view sql, std::span<const Value> params,
                    std::unique_ptr<Cursor>& rows) override {
    // Logged as the same 'Q' event as Query, so replay runs it through Query.
    Status e = inner_->QuerySmall(sql, params, rows);
    if (e.ok()) Log(sql, params, rows);
    return e;
  }
  void QueryBatch(std::span<const QueryText> queries, std::vector<std::unique_ptr<Cursor>>& rows,
                  std::vector<Status>& statuses) override {
    inner_->QueryBatch(queries, rows, statuses);
    // The batch leaves no mark of its own: its successful queries are logged one after another in
    // batch order, and replay runs them singly. statuses must have an entry for each cursor
    // visited here.
    for (std::size_t i = 0; i < rows.size() && i < queries.size(); ++i) {
      if (statuses[i].ok()) Log(queries[i].sql, queries[i].params, rows[i]);
    }
  }
  Status AddRows(std::span<const RowBatch> batches) override { return inner_->AddRows(batches); }
  Status Execute(std::string_view sql, std::span<const Value> params) override {
    return inner_->Execute(sql, params);
  }
  Status ExecuteScript(std::string_view sql) override { return inner_->ExecuteScript(sql); }
  Status Begin() override {
    Status e = inner_->Begin();
    if (e.ok()) log_->Event(kBegin);
    return e;
  }
  Status Commit() override {
    // Logged before the call and whatever its outcome, so a Commit that fails and the Rollback
    // after it leave two 'E' events. Replay has to accept the second with no transaction running.
    log_->Event(kEnd);
    return inner_->Commit();
  }
  Status Rollback() override {
    log_->Event(kEnd);
    return inner_->Rollback();
  }
  void SetLockWait(int timeout_ms, std::function<void(const std::string&)> on_wait) override {
    inner_->SetLockWait(timeout_ms, std::move(on_wait));
  }
  bool TryLockPeriod(std::string_view key) override { return inner_->TryLockPeriod(key); }
  Status LockPosting(std::string_view key, bool every) override {
    return inner_->LockPosting(key, every);
  }
  void ReleasePosting() override { inner_->ReleasePosting(); }
  std::string AddedOrderColumn() const override { return inner_->AddedOrderColumn(); }
  std::string ConcatOperator() const override { return inner_->ConcatOperator(); }
  std::string Kind() const override { return inner_->Kind(); }
  std::string DisplayName() const override { return inner_->DisplayName(); }
  std::vector<std::string> OwnFiles() const override { return inner_->OwnFiles(); }

 private:
  // Logs a query that ran and wraps its cursor so that its rows are logged as they are read.
  void Log(std::string_view sql, std::span<const Value> params, std::unique_ptr<Cursor>& rows) {
    // A failed query does not get here, so it takes no number. The recording cursor takes over the
    // one in rows and then stands in its place, so the caller reads on as before.
    const std::uint32_t id = next_id_++;
    log_->Query(id, sql, params);
    rows = std::make_unique<RecordingCursor>(std::move(rows), log_, id);
  }

  std::unique_ptr<Database> inner_;
  std::shared_ptr<LogWriter> log_;
  std::uint32_t next_id_ = 1;
};

// Reads back what LogWriter wrote and closes the file when destroyed. Word, Text and Param return
// false when the bytes run out inside a field, and Param also on an unknown value kind. Text may
// have resized its string by then, so a caller must not use the output after false.
class LogReader {
 public:
  explicit LogReader(std::FILE* file) : file_(file) {
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  }
  ~LogReader() { std::fclose(file_); }
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // The next event's kind; 0 at the end of the log.
  int Kind() {
    const int c = std::fgetc(file_);
    return c == EOF ? 0 : c;
  }
  bool Word(std::uint32_t& v) { return Raw(v); }
  bool Text(std::string& s) {
    std::uint32_t n = 0;
    if (!Word(n)) return false;
    s.resize(n);
    return std::fread(s.data(), 1, n, file_) == n;
  }
  bool Param(Value& v) {
    const int kind = std::fgetc(file_);
    switch (kind) {
      case 0:
        v = Value();
        return true;
      case 1: {
        std::int64_t n;
        if (!Raw(n)) return false;
        v = n;
        return true;
      }
      case 2: {
        double d;
        if (!Raw(d)) return false;
        v = d;
        return true;
      }
      case 3: {
        std::string s;
        if (!Text(s)) return false;
        v = std::move(s);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  template <class T>
  bool Raw(T& v) {
    unsigned char b[sizeof v];
    if (std::fread(b, 1, sizeof v, file_) != sizeof v) return false;
    std::memcpy(&v, b, sizeof v);
    return true;
  }

  std::FILE* file_;
};

}  // namespace

std::unique_ptr<Database> RecordReads(std::unique_ptr<Database> inner, const std::string& path,
                                      Status& status) {
  // Opening with "wb" empties an existing file at once, so the path must be checked against the
  // database's own files first. On either failure inner is destroyed, as it was passed by value.
  if (OwnsFile(*inner, path)) {
    status = Status::Failure("El registro de lecturas " + path +
                             " es un archivo de la base de datos de la nómina; elija otro nombre");
    return nullptr;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    status = Status::Failure("No se puede crear el registro de lecturas " + path + ": " +
                             std::strerror(errno));
    return nullptr;
  }
  status = Status::Ok();
  return std::make_unique<RecordingDatabase>(std::move(inner), std::make_shared<LogWriter>(file));
}

// Adds to counts without resetting them, so totals for one replay need a fresh ReplayCounts. The
// first refused statement ends the replay, and its code is kept in the returned status.
Status ReplayReads(Database& db, const std::string& path, ReplayCounts& counts) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return Status::Failure("No se puede leer el registro de lecturas " + path + ": " +
                           std::strerror(errno));
  }
  LogReader log(file);
  std::unordered_map<std::uint32_t, std::unique_ptr<Cursor>> open;
  std::string sql;
  std::vector<Value> params;
  bool in_transaction = false;
  auto damaged = [&] {
    return Status::Failure("El registro de lecturas " + path + " está incompleto o dañado");
  };
  for (int kind = log.Kind(); kind != 0; kind = log.Kind()) {
    std::uint32_t id = 0;
    switch (kind) {
      case kQuery: {
        std::uint32_t n = 0;
        if (!log.Word(id) || !log.Text(sql) || !log.Word(n)) return damaged();
        params.assign(n, Value());
        for (Value& v : params) {
          if (!log.Param(v)) return damaged();
        }
        std::unique_ptr<Cursor> rows;
        if (Status e = db.Query(sql, params, rows); !e.ok()) {
          return Status::Failure(std::to_string(e.code) + " " + e.text + " " + sql, e.code);
        }
        ++counts.statements;
        open[id] = std::move(rows);
        break;
      }
      case kNext: {
        if (!log.Word(id)) return damaged();
        auto it = open.find(id);
        // The recorder writes a query's 'Q' before its cursor's fetches and 'C' after them, so a
        // fetch on an unknown number means a damaged log.
        if (it == open.end()) return damaged();
        Cursor& rows = *it->second;
        // The fetch that finds the end adds no row: the four 'N' events of a three-row result
        // count 3.
        if (rows.Next()) {
          // Each column read, as the record buffers read them.
          for (int c = 0, n = rows.ColumnCount(); c < n; ++c) (void)rows.Get(c);
          ++counts.rows;
        }
        break;
      }
      case kClose:
        if (!log.Word(id)) return damaged();
        open.erase(id);
        break;
      case kBegin:
        if (Status e = db.Begin(); !e.ok()) return e;
        in_transaction = true;
        break;
      case kEnd:
        // The log does not tell a commit from a rollback, and both are replayed as a rollback.
        if (in_transaction) (void)db.Rollback();
        in_transaction = false;
        break;
      default:
        return damaged();
    }
  }
  // Cursors and a transaction can still be open here if the log stops before their closing events.
  // The cursors go first, so that none outlives the transaction it was reading in.
  open.clear();
  if (in_transaction) (void)db.Rollback();
  return {};
}

}  // namespace tavir
