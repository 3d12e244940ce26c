// The PostgreSQL backend: one libpq connection per Database, made of the units beside it.
//
// Statements come with SQLite-style `?` placeholders (postgres_placeholders.h); the values go as
// untyped text parameters (postgres_values.h). Inside the run transaction a query reads its rows
// through a server-side cursor in batches (postgres_cursors.h), so an open result never occupies
// the connection and the run can send other statements while it walks the employees. Small
// queries (QuerySmall) and statements are prepared once per text and read whole. Every statement
// inside the transaction runs under a savepoint, so a refused statement does not abort the
// transaction; the savepoint, the statement and the savepoint's release go to the server together
// as one pipeline (postgres_session.h). A batch of queries goes as one pipeline too, and may be
// sent ahead (StartBatch): the server then works on it while the client goes on, and its results
// are read when first needed. Inside the run transaction the blocks read ahead go to the
// snapshot readers, more connections on the run transaction's snapshot (postgres_reader.h),
// each a Database of this kind that only reads. Rows added in a batch go by COPY; where the process
// may use a second processor, the rows handed aside (StartAside) are copied by a thread of the
// connection's own while the run goes on. The run transaction is REPEATABLE READ: every read of a
// run sees the database as it was at the run's first statement. Failures keep PostgreSQL's
// SQLSTATE as their code (postgres_errors.h).
#include "outside/db/postgres_database.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "outside/base/process.h"
#include "outside/db/database.h"
#include "outside/db/postgres_cursors.h"
#include "outside/db/postgres_errors.h"
#include "outside/db/postgres_placeholders.h"
#include "outside/db/postgres_reader.h"
#include "outside/db/postgres_session.h"
#include "outside/db/postgres_values.h"

namespace tavir {
namespace {

using pg::kAheadSavepoint;
using pg::kBatchSavepoint;
using pg::kFetchRows;
using pg::kQuerySavepoint;
using pg::kRowsSavepoint;
using pg::NumberPlaceholders;
using pg::Params;
using pg::Result;
using pg::ServerCursor;
using pg::Session;
using pg::Succeeded;
using pg::WholeResultCursor;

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

Status ErrorOf(PGconn* conn, const PGresult* r) { return pg::ErrorOf(conn, r); }

class PostgresDatabase : public Database {
 public:
  // `uri` opens the snapshot readers when first asked for. With `reader` set, this is one of
  // them: it serves queries inside its transaction only, and refuses everything else.
  PostgresDatabase(std::shared_ptr<Session> session, std::string uri, std::string display,
                   bool reader = false)
      : session_(std::move(session)),
        readers_(std::move(uri)),
        display_(std::move(display)),
        reader_(reader) {}

  ~PostgresDatabase() override {
    readers_.End();
    session_->aside.Stop();
  }

  Status Query(std::string_view sql, std::span<const Value> params,
               std::unique_ptr<Cursor>& rows) override {
    rows.reset();
    if (Ended()) return EndedStatus();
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
    std::vector<Result> r = s.Pipeline({{kQuerySavepoint.set},
                                        {declare.c_str(), &values},
                                        {fetch.c_str()},
                                        {kQuerySavepoint.release}});
    if (!Succeeded(r[0].get())) return ErrorOf(s.conn, r[0].get());
    const PGresult* failed = !Succeeded(r[1].get())   ? r[1].get()
                             : !Succeeded(r[2].get()) ? r[2].get()
                                                      : nullptr;
    if (failed != nullptr) {
      Status e = ErrorOf(s.conn, failed);
      s.RollBackTo(kQuerySavepoint);
      return e;
    }
    rows = std::make_unique<ServerCursor>(session_, name, std::move(r[2]));
    return {};
  }

  Status QuerySmall(std::string_view sql, std::span<const Value> params,
                    std::unique_ptr<Cursor>& rows) override {
    rows.reset();
    if (Ended()) return EndedStatus();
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
    if (Ended()) {
      rows.clear();
      statuses.assign(queries.size(), EndedStatus());
      rows.resize(queries.size());
      return;
    }
    Session& s = Use();
    if (!s.in_transaction || queries.size() < 2) {
      Database::QueryBatch(queries, rows, statuses);
      return;
    }
    rows.clear();
    statuses.clear();
    std::vector<std::string> texts;
    std::vector<Params> values;
    std::vector<const Params*> bound;
    texts.reserve(queries.size());
    values.reserve(queries.size());
    for (const QueryText& q : queries) {
      texts.push_back(NumberPlaceholders(q.sql));
      values.emplace_back(q.params);
    }
    for (const Params& v : values) bound.push_back(&v);
    const Session::GuardedSteps batch = s.PreparedSteps(kBatchSavepoint, texts, bound);
    std::vector<Result> r = s.Pipeline(batch.steps);
    bool all = true;
    for (const Result& one : r) all = all && Succeeded(one.get());
    if (all) {
      for (std::size_t i = 0; i < queries.size(); ++i) {
        rows.push_back(
            std::make_unique<WholeResultCursor>(std::move(r[batch.at[i]]), batch.serial(i)));
        statuses.emplace_back();
      }
      return;
    }
    // A refusal: back to the savepoint, and each query alone, so that each gets its own result.
    s.RollBackTo(kBatchSavepoint);
    for (std::size_t i = 0; i < queries.size(); ++i) {
      if (batch.fresh[i] && !Succeeded(r[batch.at[i] - 1].get())) s.prepared.erase(texts[i]);
    }
    Database::QueryBatch(queries, rows, statuses);
  }

  bool StartBatch(std::span<const QueryText> queries) override {
    Session& s = Use();
    s.DropAhead();
    ahead_sent_ = false;
    Session::Ahead& a = s.ahead;
    if (!s.in_transaction || queries.empty()) return false;
    a.texts.clear();
    a.values.clear();
    a.texts.reserve(queries.size());
    std::vector<const Params*> bound;
    for (const QueryText& q : queries) {
      a.texts.push_back(NumberPlaceholders(q.sql));
      a.values.push_back(std::make_unique<Params>(q.params));
      bound.push_back(a.values.back().get());
    }
    a.batch = s.PreparedSteps(kAheadSavepoint, a.texts, bound);
    if (PQenterPipelineMode(s.conn) != 1) {
      // Nothing went: the texts named for preparing are prepared when they are next sent.
      for (const Session::Step& st : a.batch.steps) {
        if (st.prepare) s.prepared.erase(std::string(st.sql));
      }
      return false;
    }
    a.sent = s.SendInPipeline(a.batch.steps);
    a.pending = true;
    ahead_sent_ = true;
    return true;
  }

  bool FinishBatch(std::span<const QueryText> queries, std::vector<std::unique_ptr<Cursor>>& rows,
                   std::vector<Status>& statuses) override {
    if (!ahead_sent_) return false;
    ahead_sent_ = false;
    Session& s = Use();
    s.Drain();
    Session::Ahead& a = s.ahead;
    const Session::GuardedSteps& batch = a.batch;
    if (!a.ready || batch.at.size() != queries.size()) return false;
    a.ready = false;
    rows.clear();
    statuses.clear();
    if (a.failed) {
      // Statements the server could not prepare are prepared again when next sent.
      for (std::size_t i = 0; i < batch.at.size(); ++i) {
        if (batch.fresh[i] && !Succeeded(a.results[batch.at[i] - 1].get())) {
          s.prepared.erase(a.texts[i]);
        }
      }
      // Each query alone, so that each gets its own result.
      Database::QueryBatch(queries, rows, statuses);
      return true;
    }
    for (std::size_t i = 0; i < batch.at.size(); ++i) {
      rows.push_back(
          std::make_unique<WholeResultCursor>(std::move(a.results[batch.at[i]]), batch.serial(i)));
      statuses.emplace_back();
    }
    return true;
  }

  // The connection only while nothing may use it aside.
  void Poll() override {
    if (!session_->aside.started()) session_->Poll();
  }

  std::vector<std::shared_ptr<Database>> SnapshotReaders(std::size_t count) override {
    if (reader_) return {};
    std::vector<std::shared_ptr<Database>> readers;
    for (const std::shared_ptr<Session>& s : readers_.For(*session_, count, lock_timeout_ms_)) {
      auto known = std::find_if(reader_dbs_.begin(), reader_dbs_.end(),
                                [&s](const auto& db) { return db->session_ == s; });
      if (known == reader_dbs_.end()) {
        reader_dbs_.push_back(std::make_shared<PostgresDatabase>(s, "", display_, true));
        known = reader_dbs_.end() - 1;
      }
      readers.push_back(*known);
    }
    // The wrappers of readers that were lost go with them.
    std::erase_if(reader_dbs_, [this](const auto& db) {
      const auto& live = readers_.sessions();
      return std::find(live.begin(), live.end(), db->session_) == live.end();
    });
    return readers;
  }

  bool StartAside(std::function<void()> work) override {
    return several_processors_ && session_->aside.Start(std::move(work));
  }
  void FinishAside() override { session_->aside.Wait(); }
  bool WorksAside() const override { return several_processors_; }

  Status AddRows(std::span<const RowBatch> batches) override {
    if (reader_) return EndedStatus();
    Session& s = Use();
    if (Result sp = s.RunPlain(kRowsSavepoint.set); !Succeeded(sp.get())) {
      return ErrorOf(s.conn, sp.get());
    }
    Status result;
    for (const RowBatch& b : batches) {
      result = Copy(b);
      if (!result.ok()) break;
    }
    if (result.ok()) {
      Result done = s.RunPlain(kRowsSavepoint.release);
      if (Succeeded(done.get())) return {};
      result = ErrorOf(s.conn, done.get());
    }
    s.RollBackTo(kRowsSavepoint);
    return result;
  }

  Status Execute(std::string_view sql, std::span<const Value> params) override {
    if (reader_) return EndedStatus();
    std::string text = NumberPlaceholders(sql);
    Params values(params);
    Session& s = Use();
    std::uint64_t serial = 0;
    Result r = s.in_transaction ? s.RunPrepared(text, values, serial)
                                : s.GuardedOne(text.c_str(), &values);
    return Succeeded(r.get()) ? Status{} : ErrorOf(s.conn, r.get());
  }

  Status ExecuteScript(std::string_view sql) override {
    if (reader_) return EndedStatus();
    std::string text(sql);
    Session& s = Use();
    Result r = s.Guarded([&] { return s.RunPlain(text.c_str()); });
    return Succeeded(r.get()) ? Status{} : ErrorOf(s.conn, r.get());
  }

  Status Begin() override {
    if (reader_) return EndedStatus();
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
    if (reader_) return EndedStatus();
    Session& s = Use();
    if (!s.in_transaction) return Status{-1, "no transaction is open"};
    s.in_transaction = false;
    s.Drain();
    readers_.End();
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
    if (reader_) return EndedStatus();
    Session& s = Use();
    if (!s.in_transaction) return Status{-1, "no transaction is open"};
    s.in_transaction = false;
    readers_.End();
    Result r = s.RunPlain("ROLLBACK");
    return Succeeded(r.get()) ? Status{} : ErrorOf(s.conn, r.get());
  }

  void HoldWaitNotices(bool hold) override {
    Use().hold_notices = hold;
    for (const auto& reader : readers_.sessions()) reader->hold_notices = hold;
  }

  void SetLockWait(int timeout_ms, std::function<void(const std::string&)> on_wait) override {
    Session& s = Use();
    lock_timeout_ms_ = std::max(timeout_ms, 1);
    (void)s.RunPlain(("SET lock_timeout = " + std::to_string(lock_timeout_ms_)).c_str());
    s.on_wait = std::move(on_wait);
    s.waiting_for = "que otra sesión libere una tabla que la corrida necesita en " + display_;
    for (const auto& reader : readers_.sessions()) pg::ShareWaits(s, *reader, lock_timeout_ms_);
  }

  bool TryLockPeriod(std::string_view key) override {
    if (reader_) return false;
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
    if (reader_) return EndedStatus();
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
  // The run's connection, once the work aside has ended (at once on the thread aside).
  Session& Use() {
    session_->aside.Wait();
    return *session_;
  }

  // A reader whose transaction has ended: outside it, it would read another snapshot.
  bool Ended() {
    if (!reader_) return false;
    session_->aside.Wait();
    return !session_->in_transaction || PQstatus(session_->conn) != CONNECTION_OK;
  }
  static Status EndedStatus() { return Status{-1, "the snapshot reader's transaction has ended"}; }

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
      pg::AppendCopyValue(data, b.values[at]);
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

  std::shared_ptr<Session> session_;
  pg::ReaderPool readers_;                                     // none for a reader
  std::vector<std::shared_ptr<PostgresDatabase>> reader_dbs_;  // the readers handed out
  std::string display_;
  const bool reader_;
  bool ahead_sent_ = false;  // a batch was sent ahead (StartBatch)
  int lock_timeout_ms_ = pg::kDefaultLockWaitMs;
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
    std::string why = parse_error != nullptr ? pg::OneLine(parse_error) : "malformed URI";
    PQfreemem(parse_error);
    for (const auto& s : secrets) Scrub(why, s);
    status = Status::Failure("No se puede abrir la base de datos " + shown + ": " + why);
    return nullptr;
  }

  std::string why;
  std::shared_ptr<Session> session = pg::Connect(uri, why);
  if (!session) {
    for (const auto& s : secrets) Scrub(why, s);
    status = Status::Failure("No se puede abrir la base de datos " + shown + ": " + why);
    return nullptr;
  }
  return std::make_unique<PostgresDatabase>(std::move(session), uri, shown);
}

}  // namespace tavir
