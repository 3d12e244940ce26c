#include "outside/db/schema_check.h"

#include <set>
#include <vector>

#include "outside/base/status_or.h"
#include "outside/db/schema.h"
#include "outside/db/table.h"

namespace tavir {
namespace {

struct NameCollector {
  std::vector<std::string> names;
  void Text(const char* name, const std::string&, int) { names.push_back(name); }
  void Date(const char* name, const std::int32_t&) { names.push_back(name); }
  void Real(const char* name, const double&) { names.push_back(name); }
  void Whole(const char* name, const std::int64_t&) { names.push_back(name); }
};

// Whether the database holds a table or view of that name (a refusal when it cannot tell).
StatusOr<bool> TableExists(Database& db, std::string_view table) {
  const std::string sql =
      db.Kind() == "postgresql"
          ? "SELECT COUNT(*) FROM information_schema.tables WHERE upper(table_name) = ?"
            " AND table_schema = ANY (current_schemas(false))"
          : "SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table', 'view') AND upper(name) = "
            "?";
  const Value name[] = {Value(table_detail::UpperName(table))};
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(sql, name, rows); !e.ok()) return e;
  if (!rows->Next()) {
    if (Status e = rows->error(); !e.ok()) return e;
    return false;
  }
  return table_detail::ValueToWhole(rows->Get(0)) > 0;
}

// The first missing part of one table, or empty. The statement selects no row, so only the
// table's column list is read. A table that stays locked, or a connection that is lost, is said
// as such, not as a missing table; nor is a table that is there but whose reading the database
// refuses: the run meets that refusal where it reads the table, and stops on it.
template <class R>
Status CheckTable(Database& db, bool surrogate_id) {
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(std::string("SELECT * FROM ") + R::kTable + " WHERE 1 = 0", {}, rows);
      !e.ok()) {
    if (e.fault == Fault::kLockTimeout) {
      Status locked = Status::Failure(std::string("La tabla ") + R::kTable +
                                      " sigue bloqueada por otra sesión: no se escribió nada; " +
                                      "corra el período de nuevo cuando la otra sesión termine");
      locked.fault = e.fault;
      return locked;
    }
    if (e.fault == Fault::kConnectionLost) return e;
    if (StatusOr<bool> there = TableExists(db, R::kTable); there.ok() && *there) return {};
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
#define TAVIR_CHECK(NAME, Record) \
  if (Status e = CheckTable<Record>(db, HasSurrogateId<Record>()); !e.ok()) return e;
  TAVIR_RUN_TABLES(TAVIR_CHECK)
  TAVIR_CHECK(VSV, VsvRecord)
  TAVIR_CHECK(VCP, VcpRecord)
  // TAVIR's own tables of an older version gain what they lack; a database that refuses (one
  // this user may only read) is then said as missing them.
  auto own = [&db]() -> Status {
    TAVIR_OWN_TABLES(TAVIR_CHECK)
    return Status::Ok();
  };
#undef TAVIR_CHECK
  Status e = own();
  if (!e.ok() && e.fault != Fault::kLockTimeout && e.fault != Fault::kConnectionLost &&
      UpgradeOwnTables(db).ok()) {
    e = own();
  }
  return e;
}

}  // namespace tavir
