/*
 * Checks the schema that CreateTables lays down, mostly by asking a live SQLite database about its
 * tables, columns, keys and indexes; the PostgreSQL form is checked only as statement text from
 * SchemaStatements, so no server is needed. Each test that touches a database makes its own
 * DbFixture and relies on the schema being in place from the start. Expected column lists come,
 * where a record exists for the comparison, from the record's own field visitor, so table and
 * record cannot drift apart unnoticed. Query results are compared as text, which is why counts
 * appear as quoted strings.
 */
#include "outside/db/schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/db/schema_check.h"
#include "outside/db/table.h"
#include "support/db_fixture.h"

namespace tavir {
namespace {

using testing::DbFixture;
using testing::RowList;

// Kept by hand: CreatesEveryTable looks up these names and no others, so a table new to the schema
// is covered only once it is added here.
const char* const kTables[] = {"EMP", "OGR", "PRT", "NOM", "TNM", "CPR", "CPT", "CAD",
                               "HSL", "VAC", "HVA", "EMR", "VLD", "TAG", "ACU", "TEV",
                               "NVN", "RRU", "VSV", "VCP", "JRN", "JNV", "JLN", "JNR"};

// Column names in order, from a record's field visitor.
struct NameCollector {
  std::vector<std::string> names;
  // The four visitor methods drop the value and keep the name, so names ends up in the order in
  // which Fields visits the record.
  void Text(const char* n, const std::string&, int) { names.push_back(n); }
  void Date(const char* n, const std::int32_t&) { names.push_back(n); }
  void Real(const char* n, const double&) { names.push_back(n); }
  void Whole(const char* n, const std::int64_t&) { names.push_back(n); }
};

// A value-initialized record is enough, because the collector reads names only. The record's
// Fields must be callable on a const record.
template <class R>
std::vector<std::string> RecordColumns() {
  NameCollector c;
  const R rec{};
  R::Fields(c, rec);
  return c.names;
}

// Ordering by cid gives the declared column order. The table name is spliced into the SQL, so pass
// plain literals; an absent table gives an empty list, not an error.
std::vector<std::string> TableColumns(DbFixture& f, const std::string& table) {
  std::vector<std::string> out;
  for (const auto& row : f.Rows("SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid"))
    out.push_back(row[0]);
  return out;
}

TEST(Schema, CreatesEveryTable) {
  DbFixture f;
  for (const char* table : kTables) {
    EXPECT_EQ(f.One("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                    {Value(std::string(table))}),
              "1")
        << table;
  }
}

TEST(Schema, ColumnsFollowTheRecords) {
  DbFixture f;
  EXPECT_EQ(TableColumns(f, "EMP"), RecordColumns<EmpRecord>());
  EXPECT_EQ(TableColumns(f, "ACU"), RecordColumns<AcuRecord>());
  // The table starts with its ID key, which is not among NvnRecord's fields, so it is put in front
  // before comparing.
  std::vector<std::string> nvn = {"ID"};
  for (const auto& c : RecordColumns<NvnRecord>()) nvn.push_back(c);
  EXPECT_EQ(TableColumns(f, "NVN"), nvn);
  EXPECT_EQ(TableColumns(f, "RRU"), (std::vector<std::string>{"ID", "LINEA"}));
  // A text column refuses NULL and defaults to an empty text, while dates and reals may be NULL.
  // dflt_value holds the default as SQL source, hence the quotes inside the expected string.
  EXPECT_EQ(f.Rows("SELECT type, \"notnull\", dflt_value FROM pragma_table_info('HSL')"),
            (RowList{{"TEXT", "1", "''"}, {"DATE", "0", "NULL"}, {"REAL", "0", "NULL"}}));
}

TEST(Schema, IsIdempotentAndKeepsRows) {
  DbFixture f;
  f.Exec(
      "INSERT INTO EMP (EMPLEADO, APELLIDO) VALUES ('E1', 'Perez');"
      "INSERT INTO NVN (EMPLEADO) VALUES ('E1');");
  // sqlite_master lists indexes as well as tables, so an index made twice under another name would
  // also change this count.
  std::string before = f.One("SELECT COUNT(*) FROM sqlite_master");
  ASSERT_TRUE(CreateTables(f.db()).ok());
  ASSERT_TRUE(CreateTables(f.db()).ok());
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM sqlite_master"), before);
  EXPECT_EQ(f.Rows("SELECT EMPLEADO, APELLIDO FROM EMP"), (RowList{{"E1", "Perez"}}));
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM NVN"), "1");
}

TEST(Schema, CreatesOnlyWhatIsMissing) {
  DbFixture f;
  // A table of the application's own with an extra column stays as it is.
  f.Exec(
      "DROP TABLE TEV; CREATE TABLE TEV (CODIGO TEXT, DESCRIPCION TEXT, EXTRA TEXT);"
      "INSERT INTO TEV VALUES ('A', 'b', 'c'); DROP TABLE VLD;");
  // TEV exists and must be left alone, extra column included; VLD was dropped and must come back,
  // empty.
  ASSERT_TRUE(CreateTables(f.db()).ok());
  EXPECT_EQ(f.Rows("SELECT * FROM TEV"), (RowList{{"A", "b", "c"}}));
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM VLD"), "0");
}

// A database of an earlier version: TAVIR's own tables gain the tables and columns it lacks, with
// their rows kept, when a command checks the schema (and with init-db); payroll tables never
// change. A database that cannot be written is said as missing them.
TEST(Schema, OwnTablesOfAnEarlierVersionGainWhatTheyLack) {
  DbFixture f;
  f.Exec(
      "DROP TABLE JNR; ALTER TABLE JLN DROP COLUMN LINE_COUNT;"
      "INSERT INTO JLN (RUN, BLOCK, ZCSV) VALUES (1, 1, 'x'); ALTER TABLE TEV DROP COLUMN "
      "DESCRIPCION;");
  // A reader only: nothing can be added.
  f.Exec("PRAGMA query_only = 1");
  // With writing off, CheckSchema can only report. TEV.DESCRIPCION is looked for first; once the
  // test restores that column by hand, the next check must name JLN.LINE_COUNT. Writing is
  // switched on around the ALTER because query_only would refuse it too.
  Status e = CheckSchema(f.db());
  EXPECT_NE(e.text.find("Falta la columna TEV.DESCRIPCION"), std::string::npos) << e.text;
  f.Exec("PRAGMA query_only = 0; ALTER TABLE TEV ADD COLUMN DESCRIPCION TEXT");
  f.Exec("PRAGMA query_only = 1");
  e = CheckSchema(f.db());
  EXPECT_NE(e.text.find("Falta la columna JLN.LINE_COUNT"), std::string::npos) << e.text;
  f.Exec("PRAGMA query_only = 0");
  ASSERT_TRUE(CheckSchema(f.db()).ok());
  // An added column comes last; the run reads columns by name.
  EXPECT_EQ(TableColumns(f, "JLN"),
            (std::vector<std::string>{"RUN", "BLOCK", "ZCSV", "LINE_COUNT"}));
  EXPECT_EQ(TableColumns(f, "JNR"), RecordColumns<JnrRecord>());
  // The row was inserted while LINE_COUNT did not exist, so its 0 comes from the default of the
  // added column.
  EXPECT_EQ(f.Rows("SELECT RUN, BLOCK, LINE_COUNT, ZCSV FROM JLN"),
            (RowList{{"1", "1", "0", "x"}}));
}

TEST(Schema, TextComparisonsIgnoreTrailingBlanks) {
  DbFixture f;
  f.Exec(
      "INSERT INTO EMP (EMPLEADO, TIPO_NOM, Estado) VALUES ('E1', 'N', '');"
      "INSERT INTO EMP (EMPLEADO, TIPO_NOM, Estado) VALUES ('E2', 'N  ', 'R');");
  EXPECT_EQ(f.One("SELECT EMPLEADO FROM EMP WHERE Estado = ' '"), "E1");
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM EMP WHERE TIPO_NOM = 'N'"), "2");
  // The blanks may be on either side: the bound value has four, the stored ones none and two, and
  // both rows match.
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM EMP WHERE TIPO_NOM = ?", {Value(std::string("N    "))}),
            "2");
  // Case still counts.
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM EMP WHERE Estado = 'r'"), "0");
  // The key ignores trailing blanks too.
  EXPECT_FALSE(f.db().Execute("INSERT INTO EMP (EMPLEADO) VALUES ('E1  ')").ok());
}

TEST(Schema, KeysAsNamed) {
  DbFixture f;
  // These four rows must all be accepted: the VCP keys differ only in letter case, the CPR keys
  // only in PRD.
  f.Exec(
      "INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) VALUES ('001', 'Frt:TpRtr', 'V');"
      "INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) VALUES ('001', 'FRT:TPRTR', 'X');"
      "INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PRD) VALUES ('N', 'Q', '2024', '1', '1');"
      "INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PRD) VALUES ('N', 'Q', '2024', '1', '2');");
  // '001 ' equals '001' once the trailing blank is ignored, so this repeats the first VCP key.
  EXPECT_FALSE(
      f.db().Execute("INSERT INTO VCP (CONCEPTO, CLAVE) VALUES ('001 ', 'Frt:TpRtr')").ok());
  EXPECT_FALSE(f.db()
                   .Execute("INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PRD) VALUES ('N', "
                            "'Q', '2024', '1', '1')")
                   .ok());
  EXPECT_FALSE(
      f.db().Execute("INSERT INTO PRT (TIPO_NOM, CLASE_NOM) VALUES ('N', 'Q'), ('N', 'Q')").ok());
  // ID is left out, so the database numbers the rows 1 and 2 in the order added.
  f.Exec("INSERT INTO RRU (LINEA) VALUES ('a'); INSERT INTO RRU (LINEA) VALUES ('b');");
  EXPECT_EQ(f.Rows("SELECT ID, LINEA FROM RRU ORDER BY rowid"), (RowList{{"1", "a"}, {"2", "b"}}));
}

TEST(Schema, IndexesServeTheRunsLookups) {
  DbFixture f;
  // The employee selection of the payroll mode is served by the index on the joined codes.
  f.Exec("INSERT INTO EMP (EMPLEADO, TIPO_NOM, CLASE_NOM) VALUES ('E1', 'N', 'Q')");
  // SQLite uses an index on an expression only when the query holds the same expression, so the
  // concatenation here must keep matching the indexed one. The spacing does not matter.
  testing::RowList plan = f.Rows(
      "EXPLAIN QUERY PLAN SELECT * FROM EMP  WHERE  EMP.TIPO_NOM ||  EMP.CLASE_NOM = 'NQ'"
      " And EMP.Estado = ' ' ORDER BY EMP.APELLIDO");
  ASSERT_FALSE(plan.empty());
  // The last column of a plan row is its readable detail, which names the index used.
  EXPECT_NE(plan[0].back().find("IX_EMP_NOMINA"), std::string::npos) << plan[0].back();
  for (const char* index : {"IX_EMP_TIPO_CLASE", "IX_ACU_CONCEPTO", "IX_HSL_EMPLEADO",
                            "IX_TAG_TABLA", "IX_CAD_AGRUPACION"}) {
    EXPECT_EQ(f.One("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?",
                    {Value(std::string(index))}),
              "1")
        << index;
  }
  // NVN has only its key: the run adds its novelties in ID order, and taking back a stopped
  // run's novelties finds them by that key.
  EXPECT_EQ(f.One("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'NVN'"),
            "0");
  // The range on ID lets SQLite seek by key; the remaining conditions only filter the rows found
  // from there on.
  plan = f.Rows(
      "EXPLAIN QUERY PLAN DELETE FROM NVN WHERE ID > 7 AND TIPO_NOM = 'N' AND CLASE_NOM = 'Q'"
      " AND ANO = '2024' AND MES = '07' AND PRD = '01'");
  ASSERT_FALSE(plan.empty());
  EXPECT_NE(plan[0].back().find("INTEGER PRIMARY KEY"), std::string::npos) << plan[0].back();
}

TEST(Schema, PostgresStatementsUseFixedWidthTexts) {
  std::vector<std::string> pg = SchemaStatements("postgresql");
  std::string emp, nvn, tnm;
  for (const auto& s : pg) {
    // The blank and parenthesis after the name keep out longer table names and index statements.
    // If no statement matches, the string stays empty and the checks below fail.
    if (s.find("EXISTS EMP (") != std::string::npos) emp = s;
    if (s.find("EXISTS NVN (") != std::string::npos) nvn = s;
    if (s.find("EXISTS TNM (") != std::string::npos) tnm = s;
  }
  EXPECT_NE(emp.find("EMPLEADO CHAR(20) NOT NULL DEFAULT ''"), std::string::npos) << emp;
  EXPECT_NE(emp.find("Estado CHAR(2) NOT NULL DEFAULT ''"), std::string::npos) << emp;
  EXPECT_NE(emp.find("F_CAMBIO DATE"), std::string::npos) << emp;
  EXPECT_NE(emp.find("PRIMARY KEY (EMPLEADO)"), std::string::npos) << emp;
  EXPECT_NE(nvn.find("ID BIGSERIAL PRIMARY KEY"), std::string::npos) << nvn;
  EXPECT_NE(tnm.find("Hrs_Dia DOUBLE PRECISION"), std::string::npos) << tnm;
  // PostgreSQL's CHAR comparison already ignores trailing blanks; RTRIM is a SQLite collation it
  // does not know.
  for (const auto& s : pg) EXPECT_EQ(s.find("RTRIM"), std::string::npos) << s;
}

// The journal's run numbers and novelty keys are whole numbers; its blocks of lines are long
// texts, never padded to a width.
TEST(Schema, JournalColumnsAreWholeNumbersAndLongTexts) {
  std::string jln, jrn;
  for (const auto& s : SchemaStatements("postgresql")) {
    if (s.find("EXISTS JLN (") != std::string::npos) jln = s;
    if (s.find("EXISTS JRN (") != std::string::npos) jrn = s;
  }
  EXPECT_NE(jln.find("RUN BIGINT NOT NULL DEFAULT 0"), std::string::npos) << jln;
  EXPECT_NE(jln.find("ZCSV TEXT NOT NULL DEFAULT ''"), std::string::npos) << jln;
  EXPECT_NE(jln.find("PRIMARY KEY (RUN, BLOCK)"), std::string::npos) << jln;
  EXPECT_NE(jrn.find("ID BIGSERIAL PRIMARY KEY"), std::string::npos) << jrn;
  DbFixture f;
  // 70000 is past 65535, so a length held in 16 bits would cut the block and show in LENGTH below.
  const std::string block(70000, 'x');
  ASSERT_TRUE(f.db()
                  .Execute("INSERT INTO JLN (RUN, BLOCK, LINE_COUNT, ZCSV) VALUES (1, 1, 2, ?)",
                           std::vector<Value>{Value(block)})
                  .ok());
  EXPECT_EQ(f.One("SELECT LENGTH(ZCSV) FROM JLN"), "70000");
  EXPECT_EQ(f.Rows("SELECT type FROM pragma_table_info('JNV')"),
            (RowList{{"INTEGER"}, {"INTEGER"}, {"INTEGER"}}));
}

}  // namespace
}  // namespace tavir
