#include "outside/db/postgres_reader.h"

namespace tavir::pg {

Session* ReaderConnection::For(Session& run, int lock_timeout_ms) {
  const Session& s = run;  // read only, until the work aside has ended
  if (!s.in_transaction) return nullptr;
  if (reader_ && reader_->in_transaction && reader_serial_ == s.transaction_serial &&
      PQstatus(reader_->conn) == CONNECTION_OK) {
    return reader_.get();
  }
  if (no_reader_serial_ == s.transaction_serial) return nullptr;
  no_reader_serial_ = s.transaction_serial;
  run.aside.Wait();
  if (!reader_ || PQstatus(reader_->conn) != CONNECTION_OK) {
    std::string why;
    reader_ = Connect(uri_, why);
    if (!reader_) return nullptr;
    // Named, so that whoever looks at the server's sessions tells it from the run's own.
    (void)reader_->RunPlain("SET application_name = 'tavir-reader'");
    ShareWaits(run, *reader_, lock_timeout_ms);
  }
  // Not under a savepoint: a snapshot is exported from the transaction itself.
  Result id = run.RunPlain("SELECT pg_export_snapshot()");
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

void ReaderConnection::End() {
  if (!reader_ || !reader_->in_transaction) return;
  Session& r = *reader_;
  r.in_transaction = false;
  r.DropAhead();
  (void)r.RunPlain("ROLLBACK");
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
