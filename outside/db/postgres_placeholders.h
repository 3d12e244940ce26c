// Internal to the PostgreSQL backend: statements come with SQLite-style `?` placeholders, which
// are rewritten to PostgreSQL's numbered $1..$n.
#pragma once

#include <string>
#include <string_view>

namespace tavir::pg {

// `sql` with each `?` numbered in order, leaving quoted literals (E'...' with its backslash
// escapes), quoted identifiers and comments as they are.
std::string NumberPlaceholders(std::string_view sql);

}  // namespace tavir::pg
