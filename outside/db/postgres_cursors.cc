/*
 * Walks PostgreSQL rows that are held whole or fetched in batches. A ServerCursor starts on a
 * batch its creator has already fetched, and Next asks the server for another only when that one
 * is used up. It holds the session weakly and waits for work aside before using the connection.
 */
#include "outside/db/postgres_cursors.h"

#include "outside/db/postgres_values.h"

namespace tavir::pg {

Value WholeResultCursor::Get(int column) const {
  if (row_ < 0 || row_ >= PQntuples(result_.get()) || column < 0 || column >= ColumnCount()) {
    return std::monostate{};
  }
  return CellValue(result_.get(), row_, column);
}

ServerCursor::ServerCursor(std::shared_ptr<Session> session, std::string name, Result first)
    : session_(session),
      serial_(session->transaction_serial),
      name_(std::move(name)),
      batch_(std::move(first)) {
  // A batch below kFetchRows is the last: 120 rows end without another FETCH, while a result of
  // exactly 500 needs one more, which comes back empty.
  done_ = PQntuples(batch_.get()) < kFetchRows;
}

ServerCursor::~ServerCursor() {
  auto session = session_.lock();
  // A cursor of an ended transaction is gone already; closing it again inside a later
  // transaction would be refused and abort that transaction.
  if (!session) return;
  session->aside.Wait();
  // The serial tells the cursor's own transaction from a later one that is open now.
  if (failed_ || !session->in_transaction || session->transaction_serial != serial_) return;
  session->GuardedOne(("CLOSE " + name_).c_str(), nullptr);
}

bool ServerCursor::Next() {
  if (failed_) return false;
  // row_ starts at -1, so the first call lands on row 0.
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

Value ServerCursor::Get(int column) const {
  if (failed_ || row_ < 0 || row_ >= PQntuples(batch_.get()) || column < 0 ||
      column >= ColumnCount()) {
    return std::monostate{};
  }
  return CellValue(batch_.get(), row_, column);
}

}  // namespace tavir::pg
