// Internal to outside/db/: the SQLite backend behind OpenDatabase (database.h), which picks the
// backend from the database's name. Tests reach it directly.
#pragma once

#include <memory>
#include <string>

#include "outside/base/status.h"
#include "outside/db/database.h"

namespace tavir {

// Opens the SQLite database file at `path`, ready for use. With create false a missing file is an
// error; a file that is not a SQLite database is an error in both cases. On failure returns null
// with the reason in `status` (a text for people).
std::unique_ptr<Database> OpenSqlite(const std::string& path, bool create, Status& status);

}  // namespace tavir
