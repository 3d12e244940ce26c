/*
 * Opens the target database, lets CreateTables add its tables and reports the result under the
 * database's display name.
 */
#include "cli/init_db_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/command_help.h"
#include "outside/db/database.h"
#include "outside/db/schema.h"

namespace tavir {

int InitDbCommand(const std::string& target, std::ostream& out, std::ostream& err) {
  Status status;
  // The true lets the database be a new one, as in DemoCommand, which opens its sample just after
  // removing the old files.
  auto db = OpenDatabase(target, true, status);
  if (!db) {
    err << status.text << '\n';
    return 1;
  }
  if (Status e = CreateTables(*db); !e.ok()) {
    err << "No se pudieron crear las tablas en " << db->DisplayName() << ": " << e.text << '\n';
    return 1;
  }
  out << "Tablas listas en " << db->DisplayName() << '\n';
  return 0;
}

CommandAction AddInitDbCommand(CLI::App& command) {
  auto db = std::make_shared<std::string>();
  AddDbOption(command, *db);
  return [db](std::ostream& out, std::ostream& err) { return InitDbCommand(*db, out, err); };
}

}  // namespace tavir
