#include "outside/db/postgres_reader.h"

#include <algorithm>
#include <span>

#include "outside/db/postgres_values.h"

namespace tavir::pg {

std::vector<std::shared_ptr<Session>> ReaderPool::For(Session& run, std::size_t count,
                                                      int lock_timeout_ms) {
  const Session& s = run;  // read only, until the work aside has ended
  if (!s.in_transaction || count == 0) return {};
  if (serial_ != s.transaction_serial) {
    serial_ = s.transaction_serial;
    snapshot_.clear();
    no_more_ = false;
  }
  // A reader that was lost is opened again, on the same snapshot.
  std::erase_if(readers_, [](const std::shared_ptr<Session>& r) {
    return PQstatus(r->conn) != CONNECTION_OK;
  });
  std::vector<std::shared_ptr<Session>> ready;
  for (const auto& r : readers_) {
    if (ready.size() == count) break;
    if (r->in_transaction && r->transaction_serial_of_run == serial_) {
      ready.push_back(r);
    } else if (!no_more_) {
      if (BeginOnSnapshot(run, *r)) {
        ready.push_back(r);
      } else {
        no_more_ = true;
      }
    }
  }
  while (ready.size() < count && !no_more_) {
    run.aside.Wait();
    std::string why;
    std::shared_ptr<Session> r = Connect(uri_, why);
    if (!r) {
      no_more_ = true;
      break;
    }
    // Named, so that whoever looks at the server's sessions tells them from the run's own.
    (void)r->RunPlain("SET application_name = 'tavir-reader'");
    ShareWaits(run, *r, lock_timeout_ms);
    readers_.push_back(r);
    if (!BeginOnSnapshot(run, *r)) {
      no_more_ = true;
      break;
    }
    ready.push_back(r);
  }
  return ready;
}

bool ReaderPool::BeginOnSnapshot(Session& run, Session& r) {
  if (snapshot_.empty()) {
    run.aside.Wait();
    // Not under a savepoint: a snapshot is exported from the transaction itself. The readers
    // name tables as the run does: with its search path.
    Result id = run.RunPlain("SELECT pg_export_snapshot(), current_setting('search_path')");
    if (!Succeeded(id.get()) || PQntuples(id.get()) != 1) return false;
    const std::string snapshot = PQgetvalue(id.get(), 0, 0);
    search_path_ = PQgetvalue(id.get(), 0, 1);
    // The server's own name for it (hexadecimal and dashes): nothing else goes into the text.
    if (snapshot.empty() ||
        snapshot.find_first_not_of("0123456789ABCDEFabcdef-") != std::string::npos) {
      return false;
    }
    snapshot_ = snapshot;
  }
  Result begin = r.RunPlain("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (!Succeeded(begin.get())) return false;
  Result set = r.RunPlain(("SET TRANSACTION SNAPSHOT '" + snapshot_ + "'").c_str());
  const Value path(search_path_);
  Result named = Succeeded(set.get()) ? r.Run("SELECT set_config('search_path', $1, true)",
                                              Params(std::span<const Value>(&path, 1)))
                                      : Result();
  if (!Succeeded(named.get())) {
    Result(PQexec(r.conn, "ROLLBACK"));
    return false;
  }
  r.in_transaction = true;
  ++r.transaction_serial;
  r.transaction_serial_of_run = serial_;
  return true;
}

void ReaderPool::End() {
  for (const auto& r : readers_) {
    r->aside.Wait();
    if (!r->in_transaction) continue;
    r->in_transaction = false;
    r->DropAhead();
    (void)r->RunPlain("ROLLBACK");
  }
  snapshot_.clear();
}

void ShareWaits(const Session& from, Session& to, int lock_timeout_ms) {
  to.on_wait = from.on_wait;
  to.waiting_for = from.waiting_for;
  to.hold_notices = from.hold_notices;
  if (lock_timeout_ms > 0) {
    (void)to.RunPlain(("SET lock_timeout = " + std::to_string(lock_timeout_ms)).c_str());
  }
}

}  // namespace tavir::pg
