// A text value in a statement composed by a step: the database gets it as a bound parameter, and
// the text the trace shows holds it as a SQL literal. Both forms must select the same value, the
// right-trimmed text less any NUL byte, and the literal must be one complete value, so nothing a
// value holds can change what a statement does, whichever form runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "outside/base/text.h"
#include "outside/db/database.h"
#include "outside/db/sql_statement.h"
#include "outside/payroll/payroll_rules.h"

namespace {

// The one row of `sql`: its first column's text, its second column 1 and nothing after it.
void ExpectOneValue(tavir::Database& db, const std::string& sql,
                    std::span<const tavir::Value> params, const std::string& expected) {
  std::unique_ptr<tavir::Cursor> rows;
  if (!db.Query(sql, params, rows).ok()) std::abort();
  if (!rows->Next() || rows->ColumnCount() != 2) std::abort();
  const tavir::Value value = rows->Get(0);
  const auto* got = std::get_if<std::string>(&value);
  if (got == nullptr || *got != expected) std::abort();
  const tavir::Value one = rows->Get(1);
  const auto* n = std::get_if<std::int64_t>(&one);
  if (n == nullptr || *n != 1) std::abort();
  if (rows->Next()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<tavir::Database> db = [] {
    tavir::Status status;
    auto opened = tavir::OpenDatabase(":memory:", true, status);
    if (!opened) std::abort();
    return opened;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string literal = tavir::PayrollRules::FNSQLFMT(text);
  if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') std::abort();

  std::string expected;
  for (char c : tavir::RTrim(text)) {
    if (c != '\0') expected += c;
  }
  tavir::SqlStatement statement("SELECT ");
  statement.Param(text).Text(", 1");
  // The shown text is the procedure's, with the value as FNSQLFMT writes it.
  if (statement.shown() != "SELECT " + literal + ", 1") std::abort();
  if (statement.sql() != "SELECT ?, 1" || statement.values().size() != 1) std::abort();
  ExpectOneValue(*db, statement.sql(), statement.values(), expected);
  ExpectOneValue(*db, statement.shown(), {}, expected);
  return 0;
}
