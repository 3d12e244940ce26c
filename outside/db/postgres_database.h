// Internal to outside/db/: the PostgreSQL backend behind OpenDatabase (database.h), which picks
// the backend from the database's name. Tests reach it directly.
#pragma once

#include <memory>
#include <string>

#include "outside/base/status.h"
#include "outside/db/database.h"

namespace tavir {

// Connects to the PostgreSQL server that `uri` ("postgresql://..." or "postgres://...") names,
// ready for use. On failure returns null with the reason in `status` (a text for people, never
// holding a password).
std::unique_ptr<Database> OpenPostgres(const std::string& uri, Status& status);

}  // namespace tavir
