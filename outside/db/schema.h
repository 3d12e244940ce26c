// The payroll tables' schema. CreateTables makes every payroll table, key and index that is
// missing, for the connection's backend (SQLite or PostgreSQL). The columns come from the record
// structs of outside/tables.h, so the tables and the record buffers cannot drift apart.
#pragma once

#include <string>
#include <vector>

#include "outside/db/database.h"

namespace tavir {

// Creates the missing tables, keys and indexes in one transaction. Idempotent: an existing table
// is left as it is (never dropped or altered) and its rows stay. Returns the database's refusal
// (the transaction is then rolled back), or no error. Must not be called inside an open
// transaction.
Status CreateTables(Database& db);

// Inside an open transaction: creates TAVIR's own tables (the run journal) that are missing and
// adds the columns that a version before this one did not have. Payroll tables are never changed.
Status AddOwnColumns(Database& db);
// The same in a transaction of its own, for a command that finds its own tables out of date.
Status UpgradeOwnTables(Database& db);

// The statements CreateTables runs for a backend kind ("sqlite" or "postgresql"), in order.
std::vector<std::string> SchemaStatements(const std::string& kind);

}  // namespace tavir
