// Internal to the PostgreSQL backend: values to and from the server. Parameters go as untyped
// text, so the server gives each one the type of the column it meets (a CHAR(n) compared with a
// parameter typed as text would be compared as text and stop ignoring trailing blanks). Result
// cells come back as numbers for the numeric types, trimmed for CHAR(n), texts otherwise. COPY's
// text format carries the same texts, escaped.
#pragma once

#include <libpq-fe.h>

#include <span>
#include <string>
#include <vector>

#include "outside/db/database.h"

namespace tavir::pg {

// The shortest text that reads back as the same real ("NaN", "Infinity" for those).
std::string RealText(double d);

// Parameter values as the text form the server parses; NULL stays a null pointer.
class Params {
 public:
  explicit Params(std::span<const Value> values);
  int count() const { return static_cast<int>(pointers_.size()); }
  const char* const* values() const { return pointers_.empty() ? nullptr : pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<bool> null_;
  std::vector<const char*> pointers_;
};

// The value of one cell of a result.
Value CellValue(const PGresult* r, int row, int column);

// Appends a value in COPY's text format: the text a parameter would carry, escaped; NULL as \N.
void AppendCopyValue(std::string& out, const Value& v);

}  // namespace tavir::pg
