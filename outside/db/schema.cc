#include "outside/db/schema.h"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "outside/db/records.h"
#include "outside/db/table.h"

namespace tavir {
namespace {

// Column definitions of one record, from its field visitor.
struct ColumnWriter {
  bool postgres;
  std::string out;
  void Add(const char* name, const std::string& type) {
    if (!out.empty()) out += ",\n  ";
    out += name;
    out += ' ';
    out += type;
  }
  // Texts compare without trailing blanks on both backends: SQLite through the RTRIM collation,
  // PostgreSQL through CHAR(n), whose comparisons ignore trailing blanks.
  // A long text (width 0) is TEXT on PostgreSQL too: CHAR(n) would pad it.
  void Text(const char* name, const std::string&, int width) {
    Add(name, postgres ? (width > 0 ? fmt::format("CHAR({}) NOT NULL DEFAULT ''", width)
                                    : std::string("TEXT NOT NULL DEFAULT ''"))
                       : std::string("TEXT COLLATE RTRIM NOT NULL DEFAULT ''"));
  }
  void Date(const char* name, const std::int32_t&) { Add(name, "DATE"); }
  void Real(const char* name, const double&) { Add(name, postgres ? "DOUBLE PRECISION" : "REAL"); }
  void Whole(const char* name, const std::int64_t&) {
    Add(name, postgres ? "BIGINT NOT NULL DEFAULT 0" : "INTEGER NOT NULL DEFAULT 0");
  }
};

// The definition of each column of a record, by name.
struct ColumnDefinitions {
  ColumnWriter writer;
  std::vector<std::pair<std::string, std::string>> columns;
  void Keep(const char* name) {
    const std::string line = writer.out.substr(writer.out.rfind('\n') + 1);
    columns.emplace_back(name, line.substr(line.find_first_not_of(' ') + std::strlen(name) + 1));
    writer.out.clear();
  }
  void Text(const char* name, const std::string& v, int width) {
    writer.Text(name, v, width);
    Keep(name);
  }
  void Date(const char* name, const std::int32_t& v) {
    writer.Date(name, v);
    Keep(name);
  }
  void Real(const char* name, const double& v) {
    writer.Real(name, v);
    Keep(name);
  }
  void Whole(const char* name, const std::int64_t& v) {
    writer.Whole(name, v);
    Keep(name);
  }
};

template <class R>
std::string CreateTable(bool postgres, bool surrogate_id) {
  ColumnWriter w{postgres, ""};
  if (surrogate_id) {
    w.Add("ID", postgres ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY");
  }
  const R rec{};
  R::Fields(w, rec);
  std::string sql = fmt::format("CREATE TABLE IF NOT EXISTS {} (\n  {}", R::kTable, w.out);
  if (!R::kKey.empty()) {
    std::string key;
    for (const char* k : R::kKey) key += (key.empty() ? "" : ", ") + std::string(k);
    sql += fmt::format(",\n  PRIMARY KEY ({})", key);
  }
  return sql + "\n)";
}

// Adds the columns of record R that its table lacks (a table made by an older version of TAVIR);
// creates the table when it is missing.
template <class R>
Status AddMissingColumns(Database& db, bool postgres) {
  std::unique_ptr<Cursor> rows;
  if (!db.Query(std::string("SELECT * FROM ") + R::kTable + " WHERE 1 = 0", {}, rows).ok()) {
    return db.Execute(CreateTable<R>(postgres, HasSurrogateId<R>()));
  }
  std::set<std::string> present;
  for (int c = 0; c < rows->ColumnCount(); ++c) {
    present.insert(table_detail::UpperName(rows->ColumnName(c)));
  }
  rows.reset();
  ColumnDefinitions defs{ColumnWriter{postgres, ""}, {}};
  const R rec{};
  R::Fields(defs, rec);
  for (const auto& [name, definition] : defs.columns) {
    if (present.count(table_detail::UpperName(name))) continue;
    const std::string sql =
        fmt::format("ALTER TABLE {} ADD COLUMN {} {}", R::kTable, name, definition);
    if (Status e = db.Execute(sql); !e.ok()) return e;
  }
  return Status::Ok();
}

struct IndexSpec {
  const char* name;
  const char* table;
  const char* columns;
};

// The indexes the run's statements need: employee selection by type, class and state in surname
// order; grouping members; concept groupings; salary history by date; vacations by year; earlier
// employments; the seniority table by its lower bound; paid amounts of one employee's concepts
// over a date range (O_SALPRO). NVN gets none beyond its key: the run only adds novelties, and
// an index on their period (the same value in every row of a run) would be searched to its end
// for every row added.
// The employee selection compares the joined type and class ("EMP.TIPO_NOM || EMP.CLASE_NOM"),
// which only an index on that expression serves; both backends match it to the statement.
// The journal finds the earlier runs of a period.
constexpr std::array<IndexSpec, 13> kIndexes = {{
    {"EMP_TIPO_CLASE", "EMP", "TIPO_NOM, CLASE_NOM, Estado, APELLIDO"},
    {"EMP_NOMINA", "EMP", "(TIPO_NOM || CLASE_NOM), Estado, APELLIDO"},
    {"OGR_AGRUPACION", "OGR", "AGRUPACION, DATO, OFICIO"},
    {"OGR_EMPLEADO", "OGR", "EMPLEADO"},
    {"CAD_AGRUPACION", "CAD", "AGRUPACION, CONCEPTO"},
    {"HSL_EMPLEADO", "HSL", "Empleado, F_AUMENTO"},
    {"VAC_EMPLEADO", "VAC", "EMPLEADO, ANO"},
    {"HVA_EMPLEADO", "HVA", "EMPLEADO, ANO"},
    {"EMR_EMPLEADO", "EMR", "EMPLEADO, F_ANTIGUEDAD"},
    {"TAG_TABLA", "TAG", "TABLA, DESDE"},
    // Covers the paid sums: value and hours come from the index without reading the rows.
    {"ACU_CONCEPTO", "ACU", "EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, FECHA, VALOR, HORAS"},
    {"ACU_FECHA", "ACU", "EMPLEADO, TIPO_NOM, CLASE_NOM, FECHA"},
    {"JRN_PERIODO", "JRN", "TIPO_NOM, CLASE_NOM, ANO, MES, PRD"},
}};

// The audit trail only grows: the database itself refuses to change or delete its rows (and,
// on PostgreSQL, to empty the table), whoever asks. The statements are idempotent.
std::vector<std::string> AuditGuardStatements(bool postgres) {
  constexpr char kRefusal[] = "el registro de auditoría de TAVIR solo admite filas nuevas";
  if (!postgres) {
    std::vector<std::string> s;
    for (const char* what : {"UPDATE", "DELETE"}) {
      s.push_back(
          fmt::format("CREATE TRIGGER IF NOT EXISTS TAVIR_AUDIT_NO_{0} BEFORE {0} ON TAVIR_AUDIT"
                      " BEGIN SELECT RAISE(ABORT, '{1}'); END",
                      what, kRefusal));
    }
    return s;
  }
  return {
      fmt::format("CREATE OR REPLACE FUNCTION tavir_audit_keep_rows() RETURNS trigger"
                  " LANGUAGE plpgsql AS $tavir$BEGIN RAISE EXCEPTION '{}'; END$tavir$",
                  kRefusal),
      "CREATE OR REPLACE TRIGGER TAVIR_AUDIT_NO_CHANGE BEFORE UPDATE OR DELETE ON TAVIR_AUDIT"
      " FOR EACH ROW EXECUTE FUNCTION tavir_audit_keep_rows()",
      "CREATE OR REPLACE TRIGGER TAVIR_AUDIT_NO_TRUNCATE BEFORE TRUNCATE ON TAVIR_AUDIT"
      " FOR EACH STATEMENT EXECUTE FUNCTION tavir_audit_keep_rows()",
  };
}

}  // namespace

std::vector<std::string> SchemaStatements(const std::string& kind) {
  const bool pg = kind == "postgresql";
#define TAVIR_CREATE(NAME, Record) CreateTable<Record>(pg, HasSurrogateId<Record>()),
  std::vector<std::string> s = {TAVIR_ALL_TABLES(TAVIR_CREATE)};
#undef TAVIR_CREATE
  for (const IndexSpec& ix : kIndexes) {
    s.push_back(
        fmt::format("CREATE INDEX IF NOT EXISTS IX_{} ON {} ({})", ix.name, ix.table, ix.columns));
  }
  return s;
}

namespace {

// Runs `work` in a transaction of its own: committed when it and the commit succeed, otherwise
// rolled back and the refusal returned.
template <class Work>
Status InTransaction(Database& db, Work work) {
  if (Status e = db.Begin(); !e.ok()) return e;
  Status e = work();
  if (e.ok()) e = db.Commit();
  if (!e.ok()) (void)db.Rollback();
  return e;
}

}  // namespace

Status CreateTables(Database& db) {
  return InTransaction(db, [&db]() -> Status {
    for (const std::string& sql : SchemaStatements(db.Kind())) {
      if (Status e = db.Execute(sql); !e.ok()) return e;
    }
    return AddOwnColumns(db);
  });
}

Status AddOwnColumns(Database& db) {
  const bool pg = db.Kind() == "postgresql";
#define TAVIR_UPGRADE(NAME, Record) \
  if (Status e = AddMissingColumns<Record>(db, pg); !e.ok()) return e;
  TAVIR_OWN_TABLES(TAVIR_UPGRADE)
#undef TAVIR_UPGRADE
  for (const std::string& sql : AuditGuardStatements(pg)) {
    if (Status e = db.ExecuteScript(sql); !e.ok()) return e;
  }
  return Status::Ok();
}

Status UpgradeOwnTables(Database& db) {
  return InTransaction(db, [&db] { return AddOwnColumns(db); });
}

}  // namespace tavir
