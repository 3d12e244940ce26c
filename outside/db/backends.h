// Internal to outside/db/. The two database backends behind OpenDatabase. Each factory opens one connection and returns it
// ready for use, or null with the reason in `error` (a text for people, never holding a password).
// Callers normally go through OpenDatabase (outside/database.h), which picks the backend from the
// database's name.
#pragma once

#include <memory>
#include <string>

#include "outside/db/database.h"

namespace tavir {

// Opens the SQLite database file at `path`. With create false a missing file is an error; a file
// that is not a SQLite database is an error in both cases.
std::unique_ptr<Database> OpenSqlite(const std::string& path, bool create, std::string& error);

// Connects to the PostgreSQL server that `uri` ("postgresql://..." or "postgres://...") names.
std::unique_ptr<Database> OpenPostgres(const std::string& uri, std::string& error);

}  // namespace tavir
