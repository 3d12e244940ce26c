// Internal to the PostgreSQL backend: its two kinds of rows. A result read whole (outside a
// transaction, or a small query), and, inside the run transaction, a server cursor read in
// batches of kFetchRows, so that an open result never occupies the connection and the run can
// send other statements while it walks the employees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "outside/db/database.h"
#include "outside/db/postgres_session.h"

namespace tavir::pg {

// Rows read per FETCH: bounds the memory a result holds, however large the table.
inline constexpr int kFetchRows = 500;

// Rows of a query read whole. `shape` is the prepared statement's number (0 when none).
class WholeResultCursor : public Cursor {
 public:
  explicit WholeResultCursor(Result r, std::uint64_t shape = 0)
      : result_(std::move(r)), shape_(shape) {}
  bool Next() override { return ++row_ < PQntuples(result_.get()); }
  int ColumnCount() const override { return PQnfields(result_.get()); }
  std::string ColumnName(int column) const override { return PQfname(result_.get(), column); }
  Value Get(int column) const override;
  Status error() const override { return {}; }
  std::uint64_t Shape() const override { return shape_; }

 private:
  Result result_;
  std::uint64_t shape_;
  int row_ = -1;
};

// Rows of a query sent inside the run transaction: the server cursor `name`, whose first rows are
// `first`. Closed with the cursor, unless its transaction has ended.
class ServerCursor : public Cursor {
 public:
  ServerCursor(std::shared_ptr<Session> session, std::string name, Result first);
  ~ServerCursor() override;

  bool Next() override;
  int ColumnCount() const override { return PQnfields(batch_.get()); }
  std::string ColumnName(int column) const override { return PQfname(batch_.get(), column); }
  Value Get(int column) const override;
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

}  // namespace tavir::pg
