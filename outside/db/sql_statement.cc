#include "outside/db/sql_statement.h"

#include "outside/base/text.h"

namespace tavir {
namespace {

// The literal's content: what a quoted literal of the text stands for.
std::string LiteralContent(std::string_view text) {
  std::string out;
  for (char c : RTrimmed(text)) {
    if (c != '\0') out += c;  // a NUL cannot be part of a literal
  }
  return out;
}

void DropTrailingBlanks(std::string& s) { s.resize(RTrimmed(s).size()); }

}  // namespace

std::string SqlLiteral(std::string_view text) {
  std::string out = "'";
  for (char c : LiteralContent(text)) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

SqlStatement& SqlStatement::Text(std::string_view text) {
  sql_.append(text);
  shown_.append(text);
  return *this;
}

SqlStatement& SqlStatement::Param(std::string_view text) {
  sql_ += '?';
  shown_ += SqlLiteral(text);
  values_.emplace_back(LiteralContent(text));
  return *this;
}

SqlStatement& SqlStatement::TrimEnd() {
  DropTrailingBlanks(sql_);
  DropTrailingBlanks(shown_);
  return *this;
}

SqlStatement& SqlStatement::CutTo(std::size_t width) {
  if (CharCount(shown_) <= width) return *this;
  shown_ = Cut(shown_, width);
  sql_ = shown_;
  values_.clear();
  return *this;
}

}  // namespace tavir
