/*
 * Sends statements over one libpq connection and reads their results, either one at a time or as
 * pipelines guarded by savepoints. The plain calls send and then go through Await, which watches
 * the socket so that a long wait can be reported. RunPrepared builds its steps with PreparedSteps,
 * sends them with Pipeline and undoes a refused statement with RollBackTo. A batch sent ahead
 * leaves unread results on the connection, so Drain has to run before another statement; Run,
 * RunPlain, StartCopy and Pipeline call it first.
 */
#include "outside/db/postgres_session.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace tavir::pg {
namespace {

// Replaces libpq's default processor, which prints the server's notices to stderr.
void IgnoreNotice(void*, const char*) {}

bool Send(PGconn* conn, const Session::Step& st) {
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

}  // namespace

Session::~Session() {
  aside.Stop();
  if (conn == nullptr) return;
  Drain();
  // An open transaction is ended first, since a failed one would refuse the unlock below.
  if (PQtransactionStatus(conn) != PQTRANS_IDLE) Result(PQexec(conn, "ROLLBACK"));
  // The server frees a closed session's advisory locks only once its backend has ended; give
  // them back now, so the period is free as soon as this connection is gone.
  if (holds_locks) Result(PQexec(conn, "SELECT pg_advisory_unlock_all()"));
  PQfinish(conn);
}

Result Session::Run(const std::string& sql, const Params& params) const {
  Drain();
  if (!on_wait) {
    return Result(PQexecParams(conn, sql.c_str(), params.count(), nullptr, params.values(), nullptr,
                               nullptr, 0));
  }
  if (PQsendQueryParams(conn, sql.c_str(), params.count(), nullptr, params.values(), nullptr,
                        nullptr, 0) != 1) {
    // A statement that could not be sent still yields a failed result, carrying the connection's
    // error message.
    return Result(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
  }
  return LastResult();
}

Result Session::RunPlain(const char* sql) const {
  Drain();
  if (!on_wait) return Result(PQexec(conn, sql));
  if (PQsendQuery(conn, sql) != 1) return Result(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
  return LastResult();
}

Result Session::StartCopy(const char* sql) const {
  Drain();
  if (!on_wait) return Result(PQexec(conn, sql));
  if (PQsendQuery(conn, sql) != 1) return Result(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
  Await();
  return Result(PQgetResult(conn));
}

// Reads until libpq returns null, which it needs before it takes another command, and keeps only
// the latest result; null when none came.
Result Session::LastResult() const {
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

void Session::Await() const {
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
      // Only what is left of the first second: if data came after 400 ms without completing the
      // answer, the next poll lasts up to 600 ms. Once told, the timeout stays -1 and poll waits
      // without limit.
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

const Session::Prepared* Session::PreparedFor(const std::string& text, bool& fresh) {
  fresh = false;
  auto found = prepared.find(text);
  if (found != prepared.end()) return &found->second;
  if (prepared.size() >= kMaxPrepared) return nullptr;
  fresh = true;
  const std::uint64_t serial = prepared.size() + 1;
  // Entries of an unordered_map keep their address when it grows, so the pointer returned here
  // stays valid until the entry is erased.
  Prepared& p = prepared[text];
  p.name = "tavir_p" + std::to_string(serial);
  p.serial = serial;
  return &p;
}

std::uint64_t Session::GuardedSteps::serial(std::size_t i) const {
  return statements[i] != nullptr ? statements[i]->serial : 0;
}

// For two texts, the first new and the second already prepared, the steps are savepoint, PREPARE,
// execution, execution, release, and `at` is {2, 3}. A text given twice is fresh only the first
// time, because PreparedFor has entered it by then.
Session::GuardedSteps Session::PreparedSteps(const Savepoint& savepoint,
                                             std::span<const std::string> texts,
                                             std::span<const Params* const> values) {
  GuardedSteps g;
  g.steps.push_back({savepoint.set});
  for (std::size_t i = 0; i < texts.size(); ++i) {
    bool fresh = false;
    const Prepared* p = PreparedFor(texts[i], fresh);
    if (p != nullptr && fresh)
      g.steps.push_back({texts[i].c_str(), nullptr, p->name.c_str(), true});
    g.steps.push_back({texts[i].c_str(), values[i], p != nullptr ? p->name.c_str() : nullptr});
    g.at.push_back(g.steps.size() - 1);
    g.fresh.push_back(p != nullptr && fresh);
    g.statements.push_back(p);
  }
  g.steps.push_back({savepoint.release});
  return g;
}

std::vector<Result> Session::Pipeline(std::span<const Step> steps) const {
  Drain();
  std::vector<Result> results;
  // Where pipeline mode cannot be entered, the steps run one by one; an unsent step gets a null
  // result, so results still match steps by index.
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

std::size_t Session::SendInPipeline(std::span<const Step> steps) const {
  std::size_t sent = 0;
  for (const Step& st : steps) {
    if (!Send(conn, st)) break;
    ++sent;
  }
  // The sync marks where the server resumes after a failed step, and flushes what was queued.
  PQpipelineSync(conn);
  return sent;
}

// Each statement's results end with a null, which the inner loop reads before the next statement's
// turn. Steps that were not sent get null results, which Succeeded counts as failures: with a
// count of 4 and 2 sent, the last two are null.
std::vector<Result> Session::Receive(std::size_t count, std::size_t sent) const {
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

// ROLLBACK TO undoes the work but leaves the savepoint in place, so a release must follow.
void Session::RollBackTo(const Savepoint& savepoint) const {
  (void)Pipeline({{savepoint.rollback}, {savepoint.release}});
}

void Session::DropAhead() const {
  Drain();
  ahead.ready = false;
  ahead.results.clear();
}

void Session::Drain() const {
  if (!ahead.pending) return;
  // Cleared before the results are read: RollBackTo goes through Pipeline, which calls Drain again
  // and must find nothing pending.
  ahead.pending = false;
  ahead.results = Receive(ahead.batch.steps.size(), ahead.sent);
  ahead.ready = true;
  ahead.failed = false;
  for (const Result& r : ahead.results) ahead.failed = ahead.failed || !Succeeded(r.get());
  if (ahead.failed) RollBackTo(kAheadSavepoint);
}

void Session::Poll() const {
  if (ahead.pending) (void)PQconsumeInput(conn);
}

Result Session::RunPrepared(const std::string& text, const Params& values, std::uint64_t& serial) {
  const Params* const bound[] = {&values};
  const GuardedSteps g =
      PreparedSteps(kStatementSavepoint, std::span<const std::string>(&text, 1), bound);
  serial = g.serial(0);
  const bool fresh = g.fresh[0];
  std::vector<Result> r = Pipeline(g.steps);
  const std::size_t exec = g.at[0];
  // Without the savepoint there is nothing to roll back to; a new text is forgotten, so that it is
  // prepared again next time.
  if (!Succeeded(r[0].get())) {
    if (fresh) prepared.erase(text);
    return std::move(r[0]);
  }
  // The execution is step 2 when a PREPARE precedes it and step 1 otherwise. The first failure up
  // to there is the one returned, since it holds the server's reason.
  for (std::size_t k = 1; k <= exec; ++k) {
    if (Succeeded(r[k].get())) continue;
    // A text the server could not prepare is prepared again the next time it is sent.
    if (fresh && k < exec) prepared.erase(text);
    RollBackTo(kStatementSavepoint);
    return std::move(r[k]);
  }
  return std::move(r[exec]);
}

Result Session::GuardedOne(const char* sql, const Params* params) {
  if (!in_transaction) return params != nullptr ? Run(sql, *params) : RunPlain(sql);
  std::vector<Result> r =
      Pipeline({{kStatementSavepoint.set}, {sql, params}, {kStatementSavepoint.release}});
  if (!Succeeded(r[0].get())) return std::move(r[0]);
  // A failed statement makes the server skip the release too, so the savepoint is still there to
  // go back to.
  if (!Succeeded(r[1].get())) RollBackTo(kStatementSavepoint);
  return std::move(r[1]);
}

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
  // This setting is required: on a refusal the session is dropped, and its destructor closes the
  // connection. The results of the settings further down are ignored, so a server that refuses one
  // of them still gives a session.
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

}  // namespace tavir::pg
