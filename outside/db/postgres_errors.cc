/*
 * Turns a libpq result into a Status with a numeric code, a kind of fault and a text. ErrorOf ties
 * this together: it takes the SQLSTATE and the primary message from the result, hands the state to
 * CodeFromSqlState and FaultOf, and falls back to libpq's longer messages, flattened by OneLine.
 * Nothing here keeps state, and a null result counts as a failure.
 */
#include "outside/db/postgres_errors.h"

#include <cstring>
#include <string_view>

namespace tavir::pg {
namespace {

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

bool Succeeded(const PGresult* r) {
  if (r == nullptr) return false;
  ExecStatusType s = PQresultStatus(r);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY;
}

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
    // 42P01 holds a letter, so its digits 4, 2, 25, 0, 1 are read in base 36 and give 6844177.
    code = code * (digits ? 10 : 36) + d;
  }
  // SQLSTATE 00000 means success and would read as 0, so it gives -1 like a missing state.
  return code == 0 ? -1 : code;
}

Fault FaultOf(PGconn* conn, const char* state) {
  // Checked first, as a dead connection may leave no state to go by.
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

std::string OneLine(std::string text) {
  std::string out;
  for (char c : TrimRight(std::move(text))) {
    bool space = c == '\n' || c == '\t' || c == '\r';
    // For a newline followed by a tab, the newline becomes a space and the tab is dropped.
    if (space && !out.empty() && out.back() == ' ') continue;
    out += space ? ' ' : c;
  }
  return out;
}

}  // namespace tavir::pg
