#include "outside/db/schema_check.h"

#include <set>
#include <vector>

#include "outside/db/table.h"

namespace tavir {
namespace {

struct NameCollector {
  std::vector<std::string> names;
  void Text(const char* name, const std::string&, int) { names.push_back(name); }
  void Date(const char* name, const std::int32_t&) { names.push_back(name); }
  void Real(const char* name, const double&) { names.push_back(name); }
};

// The first missing part of one table. The statement selects no row, so only the table's column
// list is read.
template <class R>
Status CheckTable(Database& db, bool surrogate_id) {
  std::unique_ptr<Cursor> rows;
  if (!db.Query(std::string("SELECT * FROM ") + R::kTable + " WHERE 1 = 0", {}, rows).ok()) {
    return Status::Failure(std::string("Falta la tabla ") + R::kTable + " en la base de datos");
  }
  std::set<std::string> present;
  for (int c = 0; c < rows->ColumnCount(); ++c) {
    present.insert(table_detail::UpperName(rows->ColumnName(c)));
  }
  NameCollector wanted;
  if (surrogate_id) wanted.names.push_back("ID");
  const R rec{};
  R::Fields(wanted, rec);
  for (const std::string& name : wanted.names) {
    if (!present.count(table_detail::UpperName(name))) {
      return Status::Failure(std::string("Falta la columna ") + R::kTable + "." + name +
                             " en la base de datos");
    }
  }
  return Status::Ok();
}

}  // namespace

Status CheckSchema(Database& db) {
#define TAVIR_CHECK(NAME, Record) CheckTable<Record>(db, HasSurrogateId<Record>()),
  for (const Status& missing : {TAVIR_ALL_TABLES(TAVIR_CHECK)}) {
#undef TAVIR_CHECK
    if (!missing.ok()) return missing;
  }
  return Status::Ok();
}

}  // namespace tavir
