// The SQL literal of a text: SQLite reads it back as the right-trimmed text (less any NUL byte),
// so nothing a value holds can change what a statement does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "outside/base/text.h"
#include "outside/db/database.h"
#include "outside/payroll/payroll_rules.h"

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
  std::unique_ptr<tavir::Cursor> rows;
  // The literal must be one complete value: a statement with anything after it still parses.
  if (!db->Query("SELECT " + literal + ", 1", {}, rows).ok()) std::abort();
  if (!rows->Next() || rows->ColumnCount() != 2) std::abort();
  const tavir::Value value = rows->Get(0);
  const auto* got = std::get_if<std::string>(&value);
  if (got == nullptr || *got != expected) std::abort();
  if (rows->Next()) std::abort();
  return 0;
}
