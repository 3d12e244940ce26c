// The result of an operation that can fail without stopping the run: success, or a failure with
// the text to show people and a code. A database's refusal keeps the database's own error code
// (SQLite's result code, PostgreSQL's SQLSTATE class as a number); other failures use -1. Every
// unit returns this for such failures; a failure that ends the run is thrown instead (stop.h).
#pragma once

#include <string>
#include <utility>

namespace tavir {

struct Status {
  int code = 0;      // 0 on success
  std::string text;  // what failed, for people; empty on success

  bool ok() const { return code == 0; }
  static Status Ok() { return {}; }
  static Status Failure(std::string text, int code = -1) { return {code, std::move(text)}; }
};

}  // namespace tavir
