// A statement as the run's steps compose it: SQL text with "?" marks and the values bound to
// them, kept together with the text it reads as when each value is written in as a quoted literal
// ('O''Brien'). The database gets the marked text and the values; trace lines, stop messages and
// the run's filter fields show the literal text, which is what the procedure writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outside/db/database.h"

namespace tavir {

// A text as a SQL literal: right-trimmed, NULs dropped, quotes doubled, in single quotes.
std::string SqlLiteral(std::string_view text);

class SqlStatement {
 public:
  SqlStatement() = default;
  explicit SqlStatement(std::string_view text) { Text(text); }

  // Appends SQL text (the same in both forms).
  SqlStatement& Text(std::string_view text);
  // Appends a text value: a mark in the SQL, the literal in the shown text. The value bound is
  // the literal's content, so the statement selects what the literal text selects.
  SqlStatement& Param(std::string_view text);
  // Drops trailing blanks of the text, as RTrim does to the shown text.
  SqlStatement& TrimEnd();
  // Cuts the shown text to `width` characters. A statement that is longer than that goes as its
  // cut literal text, without marks: that is the text the procedure sends.
  SqlStatement& CutTo(std::size_t width);

  const std::string& sql() const { return sql_; }
  const std::vector<Value>& values() const { return values_; }
  // The literal text.
  const std::string& shown() const { return shown_; }

 private:
  std::string sql_;
  std::string shown_;
  std::vector<Value> values_;
};

}  // namespace tavir
