#include "outside/db/schema.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "outside/db/records.h"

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

Status CreateTables(Database& db) {
  if (Status e = db.Begin(); !e.ok()) return e;
  for (const std::string& sql : SchemaStatements(db.Kind())) {
    if (Status e = db.Execute(sql); !e.ok()) {
      db.Rollback();
      return e;
    }
  }
  if (Status e = db.Commit(); !e.ok()) {
    db.Rollback();
    return e;
  }
  return {};
}

}  // namespace tavir
