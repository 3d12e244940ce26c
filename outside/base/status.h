// The one way an operation fails: a Status, success or a failure with the text to show people and
// a code, which the caller must look at ([[nodiscard]]); and StatusOr<T> (status_or.h), the same
// carrying a value on success. A database's refusal keeps the database's own error code (SQLite's
// result code, PostgreSQL's SQLSTATE class as a number); other failures use -1. "Not found" is
// never a failure: an operation that may find nothing says so in its value (a StatusOr<bool>, an
// empty list), so that a refusal cannot read as nothing there. Inside the run, a failure that ends
// the run is thrown by the run's own code (stop.h), never by a table or a backend.
// A database refusal also says, where the backend can tell, what kind of fault it was (a lock
// held too long, a database that cannot be written, a full disk, a lost connection), so that the
// run can say what happened in the same words on every backend.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace tavir {

enum class Fault : std::uint8_t {
  kOther = 0,
  kLockTimeout,     // another session held a lock for longer than the run waits
  kReadOnly,        // the database, or this user's access to it, does not allow writing
  kDiskFull,        // the database's disk or quota is full
  kConnectionLost,  // the connection to the database server is gone
};

struct [[nodiscard]] Status {
  Status() = default;
  Status(int error_code, std::string error_text, Fault kind = Fault::kOther)
      : code(error_code), text(std::move(error_text)), fault(kind) {}

  int code = 0;      // 0 on success
  std::string text;  // what failed, for people; empty on success
  Fault fault = Fault::kOther;
  std::string table;  // the payroll table whose statement was refused, when known

  bool ok() const { return code == 0; }
  static Status Ok() { return {}; }
  static Status Failure(std::string text, int code = -1) { return {code, std::move(text)}; }
};

}  // namespace tavir
