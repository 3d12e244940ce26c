// The PostgreSQL backend: one libpq connection per Database.
//
// Statements come with SQLite-style `?` placeholders; they are rewritten to $1..$n and the values
// are sent as untyped text parameters, so the server gives each one the type of the column it
// meets. That matters for the CHAR(n) columns of the payroll tables: a CHAR compared with a
// parameter typed as text is compared as text and stops ignoring trailing blanks.
//
// Inside the run transaction a query reads its rows through a server-side cursor in batches, so
// an open result never occupies the connection and the run can send other statements while it
// walks the employees. Small queries (QuerySmall) and statements are prepared once per text and
// read whole. Every statement inside the transaction runs under a savepoint, so a refused
// statement does not abort the transaction. The savepoint, the statement and the savepoint's
// release go to the server together as one pipeline: one round trip, not three. A batch of
// queries goes as one pipeline too, and may be sent ahead (StartBatch): the server then works on
// it while the client goes on, and its results are read when first needed. Inside the run
// transaction a batch sent ahead goes on a second connection, the reader, whose transaction reads
// the run transaction's snapshot (pg_export_snapshot): a server process of its own reads the next
// block while this connection's writes the last one. Rows added in a batch go by COPY; where the
// process may use a second processor, the rows handed aside (StartAside) are copied by a thread of
// the connection's own while the run goes on. The run transaction is REPEATABLE READ: every read of
// a run sees the database as it was at the run's first statement.
//
// Error codes: the five-character SQLSTATE. A SQLSTATE of digits only reads as that decimal number
// (23505 stays 23505); one holding letters (42P01) reads as a base-36 number, which is always above
// 99999 for the error classes, so the two never collide. A failure without a SQLSTATE (the
// connection was lost) has code -1.
#include "outside/db/postgres_database.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "outside/base/process.h"
#include "outside/db/aside.h"
#include "outside/db/database.h"

namespace tavir {
namespace {

void IgnoreNotice(void*, const char*) {}

// Type OIDs of pg_type that the backend turns into numbers or trims.
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kBpcharOid = 1042;
constexpr Oid kNumericOid = 1700;

// The bound of a wait for another session's lock before SetLockWait gives one (SQLite's too).
constexpr int kDefaultLockWaitMs = 30000;
// Rows read per FETCH: bounds the memory a result holds, however large the table.
constexpr int kFetchRows = 500;

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

int CodeFromSqlState(const char* state) {
  if (state == nullptr || std::strlen(state) != 5) return -1;
  bool digits = true;
  for (int i = 0; i < 5; ++i) {
    if (state[i] < '0' || state[i] > '9') digits = false;
  }
  int code = 0;
  for (int i = 0; i < 5; ++i) {
    char c = state[i];
    int d = 0;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'A' && c <= 'Z') {
      d = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'z') {
      d = c - 'a' + 10;
    }
    code = code * (digits ? 10 : 36) + d;
  }
  return code == 0 ? -1 : code;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// libpq's connection messages span lines ("\n\tIs the server running..."); messages here are shown
// as one line.
std::string OneLine(std::string text) {
  std::string out;
  for (char c : TrimRight(std::move(text))) {
    bool space = c == '\n' || c == '\t' || c == '\r';
    if (space && !out.empty() && out.back() == ' ') continue;
    out += space ? ' ' : c;
  }
  return out;
}

// Whether a result is a success (with or without rows).
bool Succeeded(const PGresult* r) {
  if (r == nullptr) return false;
  ExecStatusType s = PQresultStatus(r);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY;
}

// The kind of fault behind a SQLSTATE; a connection that went bad is lost whatever the state.
Fault FaultOf(PGconn* conn, const char* state) {
  if (conn == nullptr || PQstatus(conn) == CONNECTION_BAD) return Fault::kConnectionLost;
  const std::string_view s = state != nullptr ? state : "";
  if (s == "55P03") return Fault::kLockTimeout;
  if (s == "25006" || s == "42501") return Fault::kReadOnly;
  if (s == "53100") return Fault::kDiskFull;
  // Class 08 (connection exception) and the server ending the session (57P01 to 57P03).
  if (s.starts_with("08") || s == "57P01" || s == "57P02" || s == "57P03") {
    return Fault::kConnectionLost;
  }
  return Fault::kOther;
}

// The number of the advisory lock that a key names: a fixed 64-bit hash (FNV-1a), the same in
// every process.
Value AdvisoryKey(std::string_view key) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return Value(static_cast<std::int64_t>(h));
}

Status ErrorOf(PGconn* conn, const PGresult* r) {
  Status e;
  const char* state = r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  const char* primary = r != nullptr ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  e.code = CodeFromSqlState(state);
  e.fault = FaultOf(conn, state);
  if (primary != nullptr) {
    e.text = primary;
  } else if (r != nullptr && *PQresultErrorMessage(r) != '\0') {
    e.text = OneLine(PQresultErrorMessage(r));
  } else {
    e.text = OneLine(PQerrorMessage(conn));
  }
  if (e.text.empty()) e.text = "unknown PostgreSQL error";
  return e;
}

// Rewrites `?` placeholders to $1..$n, leaving quoted literals, quoted identifiers and comments as
// they are.
std::string NumberPlaceholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 8);
  int n = 0;
  size_t i = 0;
  auto copy_quoted = [&](char quote, bool backslash_escapes) {
    out += sql[i++];
    while (i < sql.size()) {
      char c = sql[i];
      out += c;
      ++i;
      if (backslash_escapes && c == '\\' && i < sql.size()) {
        out += sql[i++];
      } else if (c == quote) {
        // A doubled quote stands for itself and keeps the literal open.
        if (i < sql.size() && sql[i] == quote) {
          out += sql[i++];
        } else {
          return;
        }
      }
    }
  };
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'') {
      // E'...' strings take backslash escapes; the E must not end a longer word.
      bool escape =
          i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') &&
          (i < 2 || !(std::isalnum(static_cast<unsigned char>(sql[i - 2])) || sql[i - 2] == '_'));
      copy_quoted('\'', escape);
    } else if (c == '"') {
      copy_quoted('"', false);
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') out += sql[i++];
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      end = end == std::string_view::npos ? sql.size() : end + 2;
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '?') {
      out += '$';
      out += std::to_string(++n);
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// The shortest text that reads back as the same real.
std::string RealText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, res.ptr);
}

// Parameter values as the text form the server parses; NULL stays a null pointer.
class Params {
 public:
  explicit Params(std::span<const Value> values) {
    texts_.reserve(values.size());
    for (const Value& v : values) {
      if (std::holds_alternative<std::monostate>(v)) {
        texts_.emplace_back();
        null_.push_back(true);
      } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
        texts_.push_back(std::to_string(*i));
        null_.push_back(false);
      } else if (const auto* d = std::get_if<double>(&v)) {
        texts_.push_back(RealText(*d));
        null_.push_back(false);
      } else {
        texts_.push_back(std::get<std::string>(v));
        null_.push_back(false);
      }
    }
    for (size_t k = 0; k < texts_.size(); ++k) {
      pointers_.push_back(null_[k] ? nullptr : texts_[k].c_str());
    }
  }
  int count() const { return static_cast<int>(pointers_.size()); }
  const char* const* values() const { return pointers_.empty() ? nullptr : pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<bool> null_;
  std::vector<const char*> pointers_;
};

Value CellValue(const PGresult* r, int row, int column) {
  if (PQgetisnull(r, row, column)) return std::monostate{};
  const char* text = PQgetvalue(r, row, column);
  size_t length = static_cast<size_t>(PQgetlength(r, row, column));
  switch (PQftype(r, column)) {
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid: {
      std::int64_t i = 0;
      std::from_chars(text, text + length, i);
      return i;
    }
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid: {
      // from_chars, unlike strtod, ignores the locale; it reads "NaN" and "Infinity" too.
      double d = 0;
      std::from_chars(text, text + length, d);
      return d;
    }
    case kBoolOid:
      return std::int64_t{text[0] == 't' ? 1 : 0};
    case kBpcharOid: {
      std::string s(text, length);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    }
    default:
      return std::string(text, length);
  }
}

// The connection, shared with the cursors it hands out so that a cursor outliving its Database
// finds the connection gone instead of dangling.
struct Session {
  PGconn* conn = nullptr;
  bool in_transaction = false;
  // Counts transactions begun, so a cursor knows whether its server cursor still exists.
  std::uint64_t transaction_serial = 0;
  std::uint64_t next_cursor = 0;
  bool holds_locks = false;  // a period lock was taken on this session
  // Work aside; every use of the connection from another thread first waits for it.
  Aside aside;

  ~Session() {
    aside.Stop();
    if (conn == nullptr) return;
    Drain();
    if (PQtransactionStatus(conn) != PQTRANS_IDLE) Result(PQexec(conn, "ROLLBACK"));
    // The server frees a closed session's advisory locks only once its backend has ended; give
    // them back now, so the period is free as soon as this connection is gone.
    if (holds_locks) Result(PQexec(conn, "SELECT pg_advisory_unlock_all()"));
    PQfinish(conn);
  }

  // Told once per statement whose answer takes more than a second (a lock another session holds:
  // the run's own statements are small), with what the run waits for.
  std::function<void(const std::string&)> on_wait;
  std::string waiting_for;
  bool hold_notices = false;  // waits are not told (HoldWaitNotices)

  Result Run(const std::string& sql, const Params& params) const {
    Drain();
    if (!on_wait) {
      return Result(PQexecParams(conn, sql.c_str(), params.count(), nullptr, params.values(),
                                 nullptr, nullptr, 0));
    }
    if (PQsendQueryParams(conn, sql.c_str(), params.count(), nullptr, params.values(), nullptr,
                          nullptr, 0) != 1) {
      return Result(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
    }
    return LastResult();
  }

  Result RunPlain(const char* sql) const {
    Drain();
    if (!on_wait) return Result(PQexec(conn, sql));
    if (PQsendQuery(conn, sql) != 1) return Result(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
    return LastResult();
  }

  // Starts a COPY FROM STDIN: its first result, PGRES_COPY_IN when the server waits for the rows
  // (a COPY in progress answers PQgetResult with that result again and again, so it is read
  // once, not to the end).
  Result StartCopy(const char* sql) const {
    Drain();
    if (!on_wait) return Result(PQexec(conn, sql));
    if (PQsendQuery(conn, sql) != 1) return Result(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
    Await();
    return Result(PQgetResult(conn));
  }

  // The last result of the statements sent, as PQexec gives it: results stop at a failure.
  Result LastResult() const {
    Result last;
    for (;;) {
      Await();
      Result r(PQgetResult(conn));
      if (!r) break;
      last = std::move(r);
      if (PQstatus(conn) == CONNECTION_BAD) break;
    }
    return last;
  }

  // Waits until the server's answer is there, so that reading it does not block; a wait of more
  // than a second is said once. Without a listener PQgetResult just blocks.
  void Await() const {
    if (!on_wait) return;
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    while (PQisBusy(conn) == 1) {
      const int fd = PQsocket(conn);
      if (fd < 0) return;
      pollfd p{fd, POLLIN, 0};
      int timeout = -1;
      if (!told) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        timeout = static_cast<int>(std::max<long>(0, 1000 - waited));
      }
      const int n = ::poll(&p, 1, timeout);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return;
      if (n == 0) {
        told = true;
        if (!hold_notices) on_wait(waiting_for);
        continue;
      }
      if (PQconsumeInput(conn) != 1) return;
    }
  }

  // Statements prepared on this connection, by their text; a prepared statement outlives the
  // transactions (the server does not take it back on a rollback).
  struct Prepared {
    std::string name;
    std::uint64_t serial = 0;
  };
  std::unordered_map<std::string, Prepared> prepared;
  static constexpr std::size_t kMaxPrepared = 256;

  // One statement of a pipeline; params may be null (no parameters). With `prepared` set the
  // statement runs the prepared statement of that name; with `prepare` also set, the step
  // prepares `sql` under that name instead.
  struct Step {
    const char* sql;
    const Params* params = nullptr;
    const char* prepared = nullptr;
    bool prepare = false;
  };

  // The prepared statement of `text`: found, or named now (`fresh` then says it must still be
  // prepared). Null when the cache is full: the text then runs unprepared.
  const Prepared* PreparedFor(const std::string& text, bool& fresh) {
    fresh = false;
    auto found = prepared.find(text);
    if (found != prepared.end()) return &found->second;
    if (prepared.size() >= kMaxPrepared) return nullptr;
    fresh = true;
    const std::uint64_t serial = prepared.size() + 1;
    Prepared& p = prepared[text];
    p.name = "tavir_p" + std::to_string(serial);
    p.serial = serial;
    return &p;
  }

  static bool Send(PGconn* conn, const Step& st) {
    const int n = st.params != nullptr ? st.params->count() : 0;
    const char* const* v = st.params != nullptr ? st.params->values() : nullptr;
    if (st.prepared != nullptr && st.prepare) {
      return PQsendPrepare(conn, st.prepared, st.sql, 0, nullptr) == 1;
    }
    if (st.prepared != nullptr) {
      return PQsendQueryPrepared(conn, st.prepared, n, v, nullptr, nullptr, 0) == 1;
    }
    return PQsendQueryParams(conn, st.sql, n, nullptr, v, nullptr, nullptr, 0) == 1;
  }

  // Sends the statements together and reads their results in order: one round trip to the server
  // instead of one per statement. After a statement fails the server skips the rest, whose
  // results then read as PGRES_PIPELINE_ABORTED. Out of pipeline mode already when it returns.
  std::vector<Result> Pipeline(std::span<const Step> steps) const {
    Drain();
    std::vector<Result> results;
    if (PQenterPipelineMode(conn) != 1) {
      results.reserve(steps.size());
      for (const Step& st : steps) {
        if (!Send(conn, st)) {
          results.emplace_back();
          continue;
        }
        Result r(PQgetResult(conn));
        while (PGresult* more = PQgetResult(conn)) PQclear(more);
        results.push_back(std::move(r));
      }
      return results;
    }
    return Receive(steps.size(), SendInPipeline(steps));
  }

  // Sends the steps in pipeline mode (entered already) and the sync; the number of steps sent.
  std::size_t SendInPipeline(std::span<const Step> steps) const {
    std::size_t sent = 0;
    for (const Step& st : steps) {
      if (!Send(conn, st)) break;
      ++sent;
    }
    PQpipelineSync(conn);
    return sent;
  }

  // Reads the results of `sent` steps of `count` sent in pipeline mode, and leaves the mode.
  std::vector<Result> Receive(std::size_t count, std::size_t sent) const {
    std::vector<Result> results;
    results.reserve(count);
    for (std::size_t k = 0; k < sent; ++k) {
      Await();
      Result r(PQgetResult(conn));
      // The end of this statement's results.
      while (PGresult* more = PQgetResult(conn)) PQclear(more);
      results.push_back(std::move(r));
    }
    // The sync's own result, then the end of the pipeline.
    Await();
    while (PGresult* r = PQgetResult(conn)) {
      const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
      PQclear(r);
      if (sync) break;
    }
    PQexitPipelineMode(conn);
    while (results.size() < count) results.emplace_back();
    return results;
  }

  // A batch of queries sent ahead (StartBatch): the server works on it while the client goes on,
  // and its results are read when first needed, by FinishBatch or before any other statement.
  struct Ahead {
    bool pending = false;  // sent, results not read yet
    bool ready = false;    // results read, not taken yet
    bool failed = false;   // a query was refused: the batch went back to its savepoint
    std::vector<std::string> texts;
    std::vector<std::unique_ptr<Params>> values;
    std::vector<Step> steps;
    std::vector<std::size_t> at;  // each query's result among the steps'
    std::vector<std::uint64_t> serials;
    std::vector<Result> results;
    std::size_t sent = 0;
  };
  mutable Ahead ahead;

  // Forgets a batch sent ahead, its results read first if they are on their way.
  void DropAhead() const {
    Drain();
    ahead.ready = false;
    ahead.results.clear();
  }

  // Reads the results of a batch sent ahead, if one is pending; a refused one goes back to its
  // savepoint at once, so the transaction is usable for what comes next.
  void Drain() const {
    if (!ahead.pending) return;
    ahead.pending = false;
    ahead.results = Receive(ahead.steps.size(), ahead.sent);
    ahead.ready = true;
    ahead.failed = false;
    for (const Result& r : ahead.results) ahead.failed = ahead.failed || !Succeeded(r.get());
    if (ahead.failed) {
      (void)Pipeline({{"ROLLBACK TO SAVEPOINT tavir_ahead"}, {"RELEASE SAVEPOINT tavir_ahead"}});
    }
  }

  // Takes in data that has arrived for a batch sent ahead, without waiting, so the server is not
  // held up by a full socket.
  void Poll() const {
    if (ahead.pending) (void)PQconsumeInput(conn);
  }
  std::vector<Result> Pipeline(std::initializer_list<Step> steps) const {
    return Pipeline(std::span<const Step>(steps.begin(), steps.size()));
  }

  // Runs `text` with `values` inside the run transaction: prepared once per text, under a
  // savepoint, the whole in one round trip. `serial` gets the prepared statement's number (0 when
  // it ran unprepared).
  Result RunPrepared(const std::string& text, const Params& values, std::uint64_t& serial) {
    bool fresh = false;
    const Prepared* p = PreparedFor(text, fresh);
    serial = p != nullptr ? p->serial : 0;
    std::vector<Step> steps;
    steps.push_back({"SAVEPOINT tavir_statement"});
    if (p != nullptr && fresh) steps.push_back({text.c_str(), nullptr, p->name.c_str(), true});
    steps.push_back({text.c_str(), &values, p != nullptr ? p->name.c_str() : nullptr});
    steps.push_back({"RELEASE SAVEPOINT tavir_statement"});
    std::vector<Result> r = Pipeline(steps);
    const std::size_t exec = steps.size() - 2;
    if (!Succeeded(r[0].get())) {
      if (fresh) prepared.erase(text);
      return std::move(r[0]);
    }
    for (std::size_t k = 1; k <= exec; ++k) {
      if (Succeeded(r[k].get())) continue;
      // A text the server could not prepare is prepared again the next time it is sent.
      if (fresh && k < exec) prepared.erase(text);
      (void)Pipeline(
          {{"ROLLBACK TO SAVEPOINT tavir_statement"}, {"RELEASE SAVEPOINT tavir_statement"}});
      return std::move(r[k]);
    }
    return std::move(r[exec]);
  }

  // Guarded for one statement, its savepoint sent with it in one pipeline.
  Result GuardedOne(const char* sql, const Params* params) {
    if (!in_transaction) return params != nullptr ? Run(sql, *params) : RunPlain(sql);
    std::vector<Result> r = Pipeline(
        {{"SAVEPOINT tavir_statement"}, {sql, params}, {"RELEASE SAVEPOINT tavir_statement"}});
    if (!Succeeded(r[0].get())) return std::move(r[0]);
    if (!Succeeded(r[1].get())) {
      (void)Pipeline(
          {{"ROLLBACK TO SAVEPOINT tavir_statement"}, {"RELEASE SAVEPOINT tavir_statement"}});
    }
    return std::move(r[1]);
  }

  // Runs `statement` under a savepoint while a transaction is open, so that a refusal rolls back
  // only the statement. The statement's result is returned either way.
  template <class F>
  Result Guarded(F statement) {
    if (!in_transaction) return statement();
    Result sp = RunPlain("SAVEPOINT tavir_statement");
    if (!Succeeded(sp.get())) return sp;
    Result r = statement();
    if (Succeeded(r.get())) {
      RunPlain("RELEASE SAVEPOINT tavir_statement");
    } else {
      RunPlain("ROLLBACK TO SAVEPOINT tavir_statement");
      RunPlain("RELEASE SAVEPOINT tavir_statement");
    }
    return r;
  }
};

// Rows of a query read whole: sent outside a transaction, or small.
class WholeResultCursor : public Cursor {
 public:
  explicit WholeResultCursor(Result r, std::uint64_t shape = 0)
      : result_(std::move(r)), shape_(shape) {}
  bool Next() override { return ++row_ < PQntuples(result_.get()); }
  int ColumnCount() const override { return PQnfields(result_.get()); }
  std::string ColumnName(int column) const override { return PQfname(result_.get(), column); }
  Value Get(int column) const override {
    if (row_ < 0 || row_ >= PQntuples(result_.get()) || column < 0 || column >= ColumnCount()) {
      return std::monostate{};
    }
    return CellValue(result_.get(), row_, column);
  }
  Status error() const override { return {}; }
  std::uint64_t Shape() const override { return shape_; }

 private:
  Result result_;
  std::uint64_t shape_;
  int row_ = -1;
};

// Rows of a query sent inside the run transaction: a server cursor read in batches.
class ServerCursor : public Cursor {
 public:
  ServerCursor(std::shared_ptr<Session> session, std::string name, Result first)
      : session_(session),
        serial_(session->transaction_serial),
        name_(std::move(name)),
        batch_(std::move(first)) {
    done_ = PQntuples(batch_.get()) < kFetchRows;
  }

  ~ServerCursor() override {
    auto session = session_.lock();
    // A cursor of an ended transaction is gone already; closing it again inside a later
    // transaction would be refused and abort that transaction.
    if (!session) return;
    session->aside.Wait();
    if (failed_ || !session->in_transaction || session->transaction_serial != serial_) return;
    session->GuardedOne(("CLOSE " + name_).c_str(), nullptr);
  }

  bool Next() override {
    if (failed_) return false;
    if (++row_ < PQntuples(batch_.get())) return true;
    if (done_) return false;
    auto session = session_.lock();
    if (!session) {
      Status gone{-1, "the database connection is closed"};
      gone.fault = Fault::kConnectionLost;
      Fail(std::move(gone));
      return false;
    }
    session->aside.Wait();
    std::string fetch = "FETCH " + std::to_string(kFetchRows) + " FROM " + name_;
    Result next = session->GuardedOne(fetch.c_str(), nullptr);
    if (!Succeeded(next.get())) {
      Fail(ErrorOf(session->conn, next.get()));
      return false;
    }
    batch_ = std::move(next);
    row_ = 0;
    done_ = PQntuples(batch_.get()) < kFetchRows;
    return row_ < PQntuples(batch_.get());
  }

  int ColumnCount() const override { return PQnfields(batch_.get()); }
  std::string ColumnName(int column) const override { return PQfname(batch_.get(), column); }
  Value Get(int column) const override {
    if (failed_ || row_ < 0 || row_ >= PQntuples(batch_.get()) || column < 0 ||
        column >= ColumnCount()) {
      return std::monostate{};
    }
    return CellValue(batch_.get(), row_, column);
  }
  Status error() const override { return error_; }

 private:
  void Fail(Status e) {
    failed_ = true;
    error_ = std::move(e);
  }

  std::weak_ptr<Session> session_;
  std::uint64_t serial_;
  std::string name_;
  Result batch_;
  int row_ = -1;
  bool done_ = false;
  bool failed_ = false;
  Status error_;
};

// A connection to `uri`, set up as every session of this backend is; null, with the reason in
// `why`, when it cannot be had.
std::shared_ptr<Session> Connect(const std::string& uri, std::string& why) {
  auto session = std::make_shared<Session>();
  session->conn = PQconnectdb(uri.c_str());
  if (session->conn == nullptr || PQstatus(session->conn) != CONNECTION_OK) {
    why = session->conn != nullptr ? OneLine(PQerrorMessage(session->conn)) : "out of memory";
    return nullptr;
  }
  PQsetNoticeProcessor(session->conn, IgnoreNotice, nullptr);
  // Dates come back as YYYY-MM-DD and texts as UTF-8 whatever the server's defaults are.
  PQsetClientEncoding(session->conn, "UTF8");
  Result r = session->RunPlain("SET DateStyle = ISO");
  if (!Succeeded(r.get())) {
    why = ErrorOf(session->conn, r.get()).text;
    return nullptr;
  }
  // A client killed midway is noticed by its server process within a second, even in the middle
  // of a statement, so that its transaction and its locks go at once and the next run of the
  // period is not refused as busy.
  (void)session->RunPlain("SET client_connection_check_interval = 1000");
  // Every wait for another session's lock is bounded, as SQLite's are, until the run sets its own.
  (void)session->RunPlain(("SET lock_timeout = " + std::to_string(kDefaultLockWaitMs)).c_str());
  return session;
}

class PostgresDatabase : public Database {
 public:
  // `uri` opens the reader (a second session) when a batch is first sent ahead.
  PostgresDatabase(std::shared_ptr<Session> session, std::string uri, std::string display)
      : session_(std::move(session)), uri_(std::move(uri)), display_(std::move(display)) {}

  ~PostgresDatabase() override { session_->aside.Stop(); }

  Status Query(std::string_view sql, std::span<const Value> params,
               std::unique_ptr<Cursor>& rows) override {
    rows.reset();
    std::string text = NumberPlaceholders(sql);
    Params values(params);
    Session& s = Use();
    if (!s.in_transaction) {
      Result r = s.Run(text, values);
      if (!Succeeded(r.get())) return ErrorOf(s.conn, r.get());
      rows = std::make_unique<WholeResultCursor>(std::move(r));
      return {};
    }
    // DECLARE and the first FETCH share one savepoint: a refusal in either leaves no cursor
    // behind and the transaction usable.
    std::string name = "tavir_c" + std::to_string(++s.next_cursor);
    // The four statements go in one pipeline (one round trip).
    const std::string declare = "DECLARE " + name + " NO SCROLL CURSOR FOR " + text;
    const std::string fetch = "FETCH " + std::to_string(kFetchRows) + " FROM " + name;
    std::vector<Result> r = s.Pipeline({{"SAVEPOINT tavir_query"},
                                        {declare.c_str(), &values},
                                        {fetch.c_str()},
                                        {"RELEASE SAVEPOINT tavir_query"}});
    if (!Succeeded(r[0].get())) return ErrorOf(s.conn, r[0].get());
    const PGresult* failed = !Succeeded(r[1].get())   ? r[1].get()
                             : !Succeeded(r[2].get()) ? r[2].get()
                                                      : nullptr;
    if (failed != nullptr) {
      Status e = ErrorOf(s.conn, failed);
      (void)s.Pipeline({{"ROLLBACK TO SAVEPOINT tavir_query"}, {"RELEASE SAVEPOINT tavir_query"}});
      return e;
    }
    rows = std::make_unique<ServerCursor>(session_, name, std::move(r[2]));
    return {};
  }

  Status QuerySmall(std::string_view sql, std::span<const Value> params,
                    std::unique_ptr<Cursor>& rows) override {
    rows.reset();
    Session& s = Use();
    if (!s.in_transaction) return Query(sql, params, rows);
    std::string text = NumberPlaceholders(sql);
    Params values(params);
    std::uint64_t serial = 0;
    Result r = s.RunPrepared(text, values, serial);
    if (!Succeeded(r.get())) return ErrorOf(s.conn, r.get());
    rows = std::make_unique<WholeResultCursor>(std::move(r), serial);
    return {};
  }

  void QueryBatch(std::span<const QueryText> queries, std::vector<std::unique_ptr<Cursor>>& rows,
                  std::vector<Status>& statuses) override {
    Session& s = Use();
    if (!s.in_transaction || queries.size() < 2) {
      Database::QueryBatch(queries, rows, statuses);
      return;
    }
    rows.clear();
    statuses.clear();
    std::vector<std::string> texts;
    std::vector<Params> values;
    texts.reserve(queries.size());
    values.reserve(queries.size());
    for (const QueryText& q : queries) {
      texts.push_back(NumberPlaceholders(q.sql));
      values.emplace_back(q.params);
    }
    struct Sent {
      const Session::Prepared* prepared;
      bool fresh;
      std::size_t result;  // index of the query's result among the pipeline's
    };
    std::vector<Sent> sent;
    std::vector<Session::Step> steps;
    steps.push_back({"SAVEPOINT tavir_batch"});
    for (std::size_t i = 0; i < queries.size(); ++i) {
      bool fresh = false;
      const Session::Prepared* p = s.PreparedFor(texts[i], fresh);
      if (p != nullptr && fresh)
        steps.push_back({texts[i].c_str(), nullptr, p->name.c_str(), true});
      steps.push_back({texts[i].c_str(), &values[i], p != nullptr ? p->name.c_str() : nullptr});
      sent.push_back({p, fresh, steps.size() - 1});
    }
    steps.push_back({"RELEASE SAVEPOINT tavir_batch"});
    std::vector<Result> r = s.Pipeline(steps);
    bool all = true;
    for (const Result& one : r) all = all && Succeeded(one.get());
    if (all) {
      for (std::size_t i = 0; i < queries.size(); ++i) {
        rows.push_back(std::make_unique<WholeResultCursor>(
            std::move(r[sent[i].result]), sent[i].prepared ? sent[i].prepared->serial : 0));
        statuses.emplace_back();
      }
      return;
    }
    // A refusal: back to the savepoint, and each query alone, so that each gets its own result.
    (void)s.Pipeline({{"ROLLBACK TO SAVEPOINT tavir_batch"}, {"RELEASE SAVEPOINT tavir_batch"}});
    for (std::size_t i = 0; i < queries.size(); ++i) {
      if (sent[i].fresh && !Succeeded(r[sent[i].result - 1].get())) s.prepared.erase(texts[i]);
    }
    Database::QueryBatch(queries, rows, statuses);
  }

  bool StartBatch(std::span<const QueryText> queries) override {
    // Only the session of the last batch holds one.
    if (ahead_on_ != nullptr) (ahead_on_ == session_.get() ? Use() : *ahead_on_).DropAhead();
    Session* reader = Reader();
    ahead_on_ = reader != nullptr ? reader : &Use();
    Session& s = *ahead_on_;
    Session::Ahead& a = s.ahead;
    if (!s.in_transaction || queries.empty()) return false;
    a.texts.clear();
    a.values.clear();
    a.steps.clear();
    a.at.clear();
    a.serials.clear();
    a.texts.reserve(queries.size());
    for (const QueryText& q : queries) {
      a.texts.push_back(NumberPlaceholders(q.sql));
      a.values.push_back(std::make_unique<Params>(q.params));
    }
    a.steps.push_back({"SAVEPOINT tavir_ahead"});
    for (std::size_t i = 0; i < queries.size(); ++i) {
      bool fresh = false;
      const Session::Prepared* p = s.PreparedFor(a.texts[i], fresh);
      if (p != nullptr && fresh)
        a.steps.push_back({a.texts[i].c_str(), nullptr, p->name.c_str(), true});
      a.steps.push_back(
          {a.texts[i].c_str(), a.values[i].get(), p != nullptr ? p->name.c_str() : nullptr});
      a.at.push_back(a.steps.size() - 1);
      a.serials.push_back(p != nullptr ? p->serial : 0);
    }
    a.steps.push_back({"RELEASE SAVEPOINT tavir_ahead"});
    if (PQenterPipelineMode(s.conn) != 1) {
      // Nothing went: the texts named for preparing are prepared when they are next sent.
      for (const Session::Step& st : a.steps) {
        if (st.prepare) s.prepared.erase(std::string(st.sql));
      }
      return false;
    }
    a.sent = s.SendInPipeline(a.steps);
    a.pending = true;
    return true;
  }

  bool FinishBatch(std::span<const QueryText> queries, std::vector<std::unique_ptr<Cursor>>& rows,
                   std::vector<Status>& statuses) override {
    if (ahead_on_ == nullptr) return false;
    Session& s = ahead_on_ == session_.get() ? Use() : *ahead_on_;
    s.Drain();
    Session::Ahead& a = s.ahead;
    if (!a.ready || a.at.size() != queries.size()) return false;
    a.ready = false;
    rows.clear();
    statuses.clear();
    if (a.failed) {
      // Statements the server could not prepare are prepared again when next sent.
      for (std::size_t i = 0; i < a.at.size(); ++i) {
        if (a.steps[a.at[i] - 1].prepare && !Succeeded(a.results[a.at[i] - 1].get())) {
          s.prepared.erase(a.texts[i]);
        }
      }
      // Each query alone, so that each gets its own result.
      Database::QueryBatch(queries, rows, statuses);
      return true;
    }
    for (std::size_t i = 0; i < a.at.size(); ++i) {
      rows.push_back(
          std::make_unique<WholeResultCursor>(std::move(a.results[a.at[i]]), a.serials[i]));
      statuses.emplace_back();
    }
    return true;
  }

  // The run's connection only while nothing may use it aside.
  void Poll() override {
    if (!session_->aside.started()) session_->Poll();
    if (reader_) reader_->Poll();
  }

  bool StartAside(std::function<void()> work) override {
    return several_processors_ && session_->aside.Start(std::move(work));
  }
  void FinishAside() override { session_->aside.Wait(); }
  bool WorksAside() const override { return several_processors_; }

  Status AddRows(std::span<const RowBatch> batches) override {
    Session& s = Use();
    if (Result sp = s.RunPlain("SAVEPOINT tavir_rows"); !Succeeded(sp.get())) {
      return ErrorOf(s.conn, sp.get());
    }
    Status result;
    for (const RowBatch& b : batches) {
      result = Copy(b);
      if (!result.ok()) break;
    }
    if (result.ok()) {
      Result done = s.RunPlain("RELEASE SAVEPOINT tavir_rows");
      if (Succeeded(done.get())) return {};
      result = ErrorOf(s.conn, done.get());
    }
    (void)s.Pipeline({{"ROLLBACK TO SAVEPOINT tavir_rows"}, {"RELEASE SAVEPOINT tavir_rows"}});
    return result;
  }

  Status Execute(std::string_view sql, std::span<const Value> params) override {
    std::string text = NumberPlaceholders(sql);
    Params values(params);
    Session& s = Use();
    std::uint64_t serial = 0;
    Result r = s.in_transaction ? s.RunPrepared(text, values, serial)
                                : s.GuardedOne(text.c_str(), &values);
    return Succeeded(r.get()) ? Status{} : ErrorOf(s.conn, r.get());
  }

  Status ExecuteScript(std::string_view sql) override {
    std::string text(sql);
    Session& s = Use();
    Result r = s.Guarded([&] { return s.RunPlain(text.c_str()); });
    return Succeeded(r.get()) ? Status{} : ErrorOf(s.conn, r.get());
  }

  Status Begin() override {
    Session& s = Use();
    if (s.in_transaction) return Status{-1, "a transaction is already open"};
    // One snapshot for the whole transaction: rows others commit meanwhile stay out of it.
    Result r = s.RunPlain("BEGIN ISOLATION LEVEL REPEATABLE READ");
    if (!Succeeded(r.get())) return ErrorOf(s.conn, r.get());
    s.in_transaction = true;
    ++s.transaction_serial;
    return {};
  }

  Status Commit() override {
    Session& s = Use();
    if (!s.in_transaction) return Status{-1, "no transaction is open"};
    s.in_transaction = false;
    s.Drain();
    EndReader();
    // A transaction that a failed statement aborted answers COMMIT by rolling back; that must
    // not read as a success.
    bool aborted = PQtransactionStatus(s.conn) == PQTRANS_INERROR;
    Result r = s.RunPlain("COMMIT");
    if (!Succeeded(r.get())) return ErrorOf(s.conn, r.get());
    if (aborted || std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0) {
      return Status{-1, "the transaction was aborted and has been rolled back"};
    }
    return {};
  }

  Status Rollback() override {
    Session& s = Use();
    if (!s.in_transaction) return Status{-1, "no transaction is open"};
    s.in_transaction = false;
    EndReader();
    Result r = s.RunPlain("ROLLBACK");
    return Succeeded(r.get()) ? Status{} : ErrorOf(s.conn, r.get());
  }

  void HoldWaitNotices(bool hold) override {
    Use().hold_notices = hold;
    if (reader_) reader_->hold_notices = hold;
  }

  void SetLockWait(int timeout_ms, std::function<void(const std::string&)> on_wait) override {
    Session& s = Use();
    lock_timeout_ms_ = std::max(timeout_ms, 1);
    (void)s.RunPlain(("SET lock_timeout = " + std::to_string(lock_timeout_ms_)).c_str());
    s.on_wait = std::move(on_wait);
    s.waiting_for = "que otra sesión libere una tabla que la corrida necesita en " + display_;
    if (reader_) ShareWaits(*reader_);
  }

  bool TryLockPeriod(std::string_view key) override {
    Value id = AdvisoryKey(key);
    Session& s = Use();
    Result r = s.Guarded([&] {
      return s.Run("SELECT pg_try_advisory_lock($1::bigint)",
                   Params(std::span<const Value>(&id, 1)));
    });
    const bool locked = Succeeded(r.get()) && PQntuples(r.get()) == 1 &&
                        std::strcmp(PQgetvalue(r.get(), 0, 0), "t") == 0;
    if (locked) s.holds_locks = true;
    return locked;
  }

  // Session locks, taken outside the transaction: a lock taken by its first statement would come
  // after the snapshot that statement takes, and the transaction would not see the run that held
  // the lock before it. Every posting holds the shared lock of all payrolls and the exclusive
  // lock of its own; a posting for every payroll holds the exclusive lock of all.
  Status LockPosting(std::string_view key, bool every) override {
    Session& s = Use();
    if (s.in_transaction) return Status{-1, "the posting lock is taken before the transaction"};
    ReleasePosting();
    posting_ = {AdvisoryKey("TAVIR posting"), AdvisoryKey(key)};
    posting_every_ = every;
    const char* sql =
        every ? "SELECT pg_advisory_lock($1::bigint)"
              : "SELECT pg_advisory_lock_shared($1::bigint), pg_advisory_lock($2::bigint)";
    Result r = s.Run(sql, Params(std::span<const Value>(posting_.data(), every ? 1 : 2)));
    if (!Succeeded(r.get())) {
      Status e = ErrorOf(s.conn, r.get());
      posting_.clear();
      return e;
    }
    s.holds_locks = true;
    return Status::Ok();
  }

  void ReleasePosting() override {
    if (posting_.empty()) return;
    Session& s = Use();
    const char* sql =
        posting_every_
            ? "SELECT pg_advisory_unlock($1::bigint)"
            : "SELECT pg_advisory_unlock_shared($1::bigint), pg_advisory_unlock($2::bigint)";
    (void)s.Run(sql, Params(std::span<const Value>(posting_.data(), posting_every_ ? 1 : 2)));
    posting_.clear();
  }

  std::string AddedOrderColumn() const override { return "ctid"; }
  std::string ConcatOperator() const override { return "||"; }
  std::string Kind() const override { return "postgresql"; }
  std::string DisplayName() const override { return display_; }

 private:
  // The reader for the open run transaction: opened, or begun on the transaction's snapshot, when
  // first asked for. Null outside a transaction, or where it cannot be had (the server refuses
  // another connection or the snapshot): the batches then go on this connection, as the same
  // reads.
  Session* Reader() {
    Session& s = *session_;  // read only, until the work aside has ended
    if (!s.in_transaction) return nullptr;
    if (reader_ && reader_->in_transaction && reader_serial_ == s.transaction_serial &&
        PQstatus(reader_->conn) == CONNECTION_OK) {
      return reader_.get();
    }
    if (no_reader_serial_ == s.transaction_serial) return nullptr;
    no_reader_serial_ = s.transaction_serial;
    Use();
    if (!reader_ || PQstatus(reader_->conn) != CONNECTION_OK) {
      std::string why;
      reader_ = Connect(uri_, why);
      if (!reader_) return nullptr;
      // Named, so that whoever looks at the server's sessions tells it from the run's own.
      (void)reader_->RunPlain("SET application_name = 'tavir-reader'");
      ShareWaits(*reader_);
    }
    // Not under a savepoint: a snapshot is exported from the transaction itself.
    Result id = s.RunPlain("SELECT pg_export_snapshot()");
    if (!Succeeded(id.get()) || PQntuples(id.get()) != 1) return nullptr;
    const std::string snapshot = PQgetvalue(id.get(), 0, 0);
    // The server's own name for it (hexadecimal and dashes): nothing else goes into the text.
    if (snapshot.empty() ||
        snapshot.find_first_not_of("0123456789ABCDEFabcdef-") != std::string::npos) {
      return nullptr;
    }
    Session& r = *reader_;
    Result begin = r.RunPlain("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    if (!Succeeded(begin.get())) return nullptr;
    Result set = r.RunPlain(("SET TRANSACTION SNAPSHOT '" + snapshot + "'").c_str());
    if (!Succeeded(set.get())) {
      Result(PQexec(r.conn, "ROLLBACK"));
      return nullptr;
    }
    r.in_transaction = true;
    ++r.transaction_serial;
    reader_serial_ = s.transaction_serial;
    no_reader_serial_ = 0;
    return reader_.get();
  }

  // The run's connection, once the work aside has ended (at once on the thread aside).
  Session& Use() {
    session_->aside.Wait();
    return *session_;
  }

  // Ends the reader's transaction with the run transaction; a batch still on its way is dropped.
  void EndReader() {
    if (!reader_ || !reader_->in_transaction) return;
    Session& r = *reader_;
    r.in_transaction = false;
    r.DropAhead();
    (void)r.RunPlain("ROLLBACK");
  }

  // The reader waits for locks as this connection does, and says so alike.
  void ShareWaits(Session& r) const {
    const Session& s = *session_;
    r.on_wait = s.on_wait;
    r.waiting_for = s.waiting_for;
    r.hold_notices = s.hold_notices;
    if (lock_timeout_ms_ > 0) {
      (void)r.RunPlain(("SET lock_timeout = " + std::to_string(lock_timeout_ms_)).c_str());
    }
  }

  // One table's rows by COPY, in the text format.
  Status Copy(const RowBatch& b) {
    Session& s = Use();
    const std::size_t width = b.columns.size();
    if (width == 0 || b.values.empty()) return {};
    std::string sql = "COPY " + std::string(b.table) + " (";
    for (std::size_t c = 0; c < width; ++c) sql += (c == 0 ? "" : ", ") + b.columns[c];
    sql += ") FROM STDIN";
    Result start = s.StartCopy(sql.c_str());
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) return ErrorOf(s.conn, start.get());
    std::string data;
    for (std::size_t at = 0; at < b.values.size(); ++at) {
      AppendCopyValue(data, b.values[at]);
      data += (at + 1) % width == 0 ? '\n' : '\t';
    }
    const bool sent = PQputCopyData(s.conn, data.data(), static_cast<int>(data.size())) == 1;
    PQputCopyEnd(s.conn, sent ? nullptr : "the rows could not be sent");
    s.Await();
    Result end(PQgetResult(s.conn));
    while (PGresult* more = PQgetResult(s.conn)) PQclear(more);
    if (!Succeeded(end.get())) return ErrorOf(s.conn, end.get());
    return {};
  }

  // A value in COPY's text format: the same text a parameter would carry, escaped.
  static void AppendCopyValue(std::string& out, const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) {
      out += "\\N";
    } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
      out += std::to_string(*i);
    } else if (const auto* d = std::get_if<double>(&v)) {
      out += RealText(*d);
    } else {
      for (char c : std::get<std::string>(v)) {
        switch (c) {
          case '\\':
            out += "\\\\";
            break;
          case '\t':
            out += "\\t";
            break;
          case '\n':
            out += "\\n";
            break;
          case '\r':
            out += "\\r";
            break;
          default:
            out += c;
        }
      }
    }
  }

  std::shared_ptr<Session> session_;
  std::string uri_;
  std::string display_;
  std::shared_ptr<Session> reader_;
  std::uint64_t reader_serial_ = 0;     // the run transaction whose snapshot the reader reads
  std::uint64_t no_reader_serial_ = 0;  // the run transaction for which no reader could be had
  Session* ahead_on_ = nullptr;         // the session of the last batch sent ahead
  int lock_timeout_ms_ = kDefaultLockWaitMs;
  std::vector<Value> posting_;  // the posting locks held (LockPosting), none when empty
  bool posting_every_ = false;
  const bool several_processors_ = SeveralProcessors();
};

// Removes every occurrence of `secret` from `text`.
void Scrub(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    text.replace(at, secret.size(), "***");
    at += 3;
  }
}

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& uri, Status& status) {
  status = Status::Ok();
  const std::string shown = RedactDatabaseSpec(uri);
  // The passwords that might be echoed in a message: the URI's own and PGPASSWORD's.
  std::vector<std::string> secrets;
  if (const char* env = std::getenv("PGPASSWORD")) secrets.emplace_back(env);
  char* parse_error = nullptr;
  if (PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parse_error)) {
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
      if (std::strcmp(o->keyword, "password") == 0 && o->val != nullptr)
        secrets.emplace_back(o->val);
    }
    PQconninfoFree(options);
  } else {
    std::string why = parse_error != nullptr ? OneLine(parse_error) : "malformed URI";
    PQfreemem(parse_error);
    for (const auto& s : secrets) Scrub(why, s);
    status = Status::Failure("No se puede abrir la base de datos " + shown + ": " + why);
    return nullptr;
  }

  std::string why;
  std::shared_ptr<Session> session = Connect(uri, why);
  if (!session) {
    for (const auto& s : secrets) Scrub(why, s);
    status = Status::Failure("No se puede abrir la base de datos " + shown + ": " + why);
    return nullptr;
  }
  return std::make_unique<PostgresDatabase>(std::move(session), uri, shown);
}

}  // namespace tavir
