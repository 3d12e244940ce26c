// Internal to the PostgreSQL backend: one libpq connection and what it keeps, shared with the
// cursors it hands out so that a cursor outliving its Database finds the connection gone instead
// of dangling. Statements go plain, in a pipeline (several sent together and their results read
// in order: one round trip), or prepared once per text. Inside the run transaction each statement
// runs under a savepoint, so that a refused one does not abort the transaction; the savepoint,
// the statement (with its PREPARE when its text is new) and the release go as one pipeline. A
// batch of queries may be sent ahead: the server works on it while the client goes on, and its
// results are read when first needed. A wait of more than a second for the server's answer (a
// lock another session holds) is told once, with what the run waits for.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "outside/db/aside.h"
#include "outside/db/postgres_errors.h"
#include "outside/db/postgres_values.h"

namespace tavir::pg {

// The bound of a wait for another session's lock before SetLockWait gives one (SQLite's too).
inline constexpr int kDefaultLockWaitMs = 30000;

// The statements of one savepoint.
struct Savepoint {
  const char* set;
  const char* release;
  const char* rollback;
};
// One statement, or a server cursor's declaration and first rows, or a batch of queries, or one
// sent ahead, or the rows of a block added by COPY.
inline constexpr Savepoint kStatementSavepoint{"SAVEPOINT tavir_statement",
                                               "RELEASE SAVEPOINT tavir_statement",
                                               "ROLLBACK TO SAVEPOINT tavir_statement"};
inline constexpr Savepoint kQuerySavepoint{"SAVEPOINT tavir_query", "RELEASE SAVEPOINT tavir_query",
                                           "ROLLBACK TO SAVEPOINT tavir_query"};
inline constexpr Savepoint kBatchSavepoint{"SAVEPOINT tavir_batch", "RELEASE SAVEPOINT tavir_batch",
                                           "ROLLBACK TO SAVEPOINT tavir_batch"};
inline constexpr Savepoint kAheadSavepoint{"SAVEPOINT tavir_ahead", "RELEASE SAVEPOINT tavir_ahead",
                                           "ROLLBACK TO SAVEPOINT tavir_ahead"};
inline constexpr Savepoint kRowsSavepoint{"SAVEPOINT tavir_rows", "RELEASE SAVEPOINT tavir_rows",
                                          "ROLLBACK TO SAVEPOINT tavir_rows"};

struct Session {
  ~Session();

  PGconn* conn = nullptr;
  bool in_transaction = false;
  // Counts transactions begun, so a cursor knows whether its server cursor still exists.
  std::uint64_t transaction_serial = 0;
  // A reader (postgres_reader.h): the run transaction whose snapshot its transaction reads.
  std::uint64_t transaction_serial_of_run = 0;
  std::uint64_t next_cursor = 0;
  bool holds_locks = false;  // a period lock was taken on this session
  // Work aside; every use of the connection from another thread first waits for it.
  Aside aside;

  // Told once per statement whose answer takes more than a second (a lock another session holds:
  // the run's own statements are small), with what the run waits for.
  std::function<void(const std::string&)> on_wait;
  std::string waiting_for;
  bool hold_notices = false;  // waits are not told (HoldWaitNotices)

  // A statement with parameters, or plain, as PQexec runs it (after a batch sent ahead is read).
  Result Run(const std::string& sql, const Params& params) const;
  Result RunPlain(const char* sql) const;

  // Starts a COPY FROM STDIN: its first result, PGRES_COPY_IN when the server waits for the rows
  // (a COPY in progress answers PQgetResult with that result again and again, so it is read
  // once, not to the end).
  Result StartCopy(const char* sql) const;

  // The last result of the statements sent, as PQexec gives it: results stop at a failure.
  Result LastResult() const;

  // Waits until the server's answer is there, so that reading it does not block; a wait of more
  // than a second is said once. Without a listener PQgetResult just blocks.
  void Await() const;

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
  const Prepared* PreparedFor(const std::string& text, bool& fresh);

  // Statements to run under one savepoint in one pipeline, each prepared once per text: the
  // savepoint, then for each text its PREPARE when the text is new on this connection and its
  // execution, then the savepoint's release. The steps point into the texts and values given,
  // which must outlive them.
  struct GuardedSteps {
    std::vector<Step> steps;
    std::vector<std::size_t> at;              // each text's execution among the steps
    std::vector<bool> fresh;                  // its PREPARE is the step before
    std::vector<const Prepared*> statements;  // its prepared statement; null: unprepared
    // The number of text i's prepared statement, 0 when it runs unprepared.
    std::uint64_t serial(std::size_t i) const;
  };
  GuardedSteps PreparedSteps(const Savepoint& savepoint, std::span<const std::string> texts,
                             std::span<const Params* const> values);

  // Sends the statements together and reads their results in order: one round trip to the server
  // instead of one per statement. After a statement fails the server skips the rest, whose
  // results then read as PGRES_PIPELINE_ABORTED. Out of pipeline mode already when it returns.
  std::vector<Result> Pipeline(std::span<const Step> steps) const;
  std::vector<Result> Pipeline(std::initializer_list<Step> steps) const {
    return Pipeline(std::span<const Step>(steps.begin(), steps.size()));
  }
  // Sends the steps in pipeline mode (entered already) and the sync; the number of steps sent.
  std::size_t SendInPipeline(std::span<const Step> steps) const;
  // Reads the results of `sent` steps of `count` sent in pipeline mode, and leaves the mode.
  std::vector<Result> Receive(std::size_t count, std::size_t sent) const;

  // Back to `savepoint`, which is then released: what ran under it is undone.
  void RollBackTo(const Savepoint& savepoint) const;

  // A batch of queries sent ahead (StartBatch): the server works on it while the client goes on,
  // and its results are read when first needed, by FinishBatch or before any other statement.
  struct Ahead {
    bool pending = false;  // sent, results not read yet
    bool ready = false;    // results read, not taken yet
    bool failed = false;   // a query was refused: the batch went back to its savepoint
    std::vector<std::string> texts;
    std::vector<std::unique_ptr<Params>> values;
    GuardedSteps batch;
    std::vector<Result> results;
    std::size_t sent = 0;
  };
  mutable Ahead ahead;

  // Forgets a batch sent ahead, its results read first if they are on their way.
  void DropAhead() const;
  // Reads the results of a batch sent ahead, if one is pending; a refused one goes back to its
  // savepoint at once, so the transaction is usable for what comes next.
  void Drain() const;
  // Takes in data that has arrived for a batch sent ahead, without waiting, so the server is not
  // held up by a full socket.
  void Poll() const;

  // Runs `text` with `values` inside the run transaction: prepared once per text, under a
  // savepoint, the whole in one round trip. `serial` gets the prepared statement's number (0 when
  // it ran unprepared).
  Result RunPrepared(const std::string& text, const Params& values, std::uint64_t& serial);

  // Guarded for one statement, its savepoint sent with it in one pipeline.
  Result GuardedOne(const char* sql, const Params* params);

  // Runs `statement` under a savepoint while a transaction is open, so that a refusal rolls back
  // only the statement. The statement's result is returned either way.
  template <class F>
  Result Guarded(F statement) {
    if (!in_transaction) return statement();
    Result sp = RunPlain(kStatementSavepoint.set);
    if (!Succeeded(sp.get())) return sp;
    Result r = statement();
    if (Succeeded(r.get())) {
      RunPlain(kStatementSavepoint.release);
    } else {
      RunPlain(kStatementSavepoint.rollback);
      RunPlain(kStatementSavepoint.release);
    }
    return r;
  }
};

// A connection to `uri`, set up as every session of this backend is; null, with the reason in
// `why`, when it cannot be had.
std::shared_ptr<Session> Connect(const std::string& uri, std::string& why);

}  // namespace tavir::pg
