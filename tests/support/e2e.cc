/*
 * Runs the real tavir binary against a throwaway database and reads back what it left there. E2eDb
 * prepares the database on SQLite or PostgreSQL, tests fill it with kBasePayroll and the SQL built
 * by ConceptParams and RunParams, and RunPeriod starts the program as a child process and waits
 * for it. The row, trace and CSV readers then give its results as strings that compare alike on
 * both backends. The child opens the database by its URI, so it sees what the fixture's own
 * connection has committed.
 */
#include "support/e2e.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>

#include "outside/base/text.h"
#include "outside/db/schema.h"

namespace tavir::testing {

// One employee whose raise falls in the middle of the June window. With 240 hours a period, 3000
// and 3600 give 12.5 and 15 an hour, and at 8 hours a day 100 and 120 a day. The change on 16 June
// leaves 15 days on each side. Tests expect figures worked out from these rows, so changing one
// here changes their results.
const char kBasePayroll[] = R"sql(
INSERT INTO TNM (TIPO_NOM, Hrs_Per, Hrs_Dia, Dias_Mes) VALUES ('Q', 240, 8, 30);
INSERT INTO NOM (TIPO_NOM, CLASE_NOM, DESCRIPCION) VALUES ('Q', '1', 'Nomina Quincenal');
INSERT INTO PRT (TIPO_NOM, CLASE_NOM, DESCRIPCION, Cpt_Ret, Nomina, ANO_INI, MES_INI, PRD_INI,
                 ANO_FIN, MES_FIN, PRD_FIN, CODNOV)
  VALUES ('Q', '1', 'Retroactivo Quincenal', 'R100', 'Q1', '2024', '06', '1', '2024', '06', '2',
          'RT');
INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PRD, F_INICIO, F_FIN, CODNOV) VALUES
  ('Q', '1', '2024', '06', '1', '2024-06-01', '2024-06-15', 'C1'),
  ('Q', '1', '2024', '06', '2', '2024-06-16', '2024-06-30', 'C2'),
  ('Q', '1', '2024', '07', '1', '2024-07-01', '2024-07-15', 'C3');
INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES ('R100', 'Retroactivo Salario', 1);
INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, Estado, F_ANTIGUEDAD, F_CAMBIO,
                 ATRIB1, ATRIB2, ATRIB3, ATRIB4, ATRIB5, ATRIB6, ATRIB7, ATRIB8)
  VALUES ('E1', 'Alba', 'Ana', 'Q', '1', '', '2020-01-01', '2024-06-16',
          'A1', 'A2', 'A3', 'A4', 'A5', 'A6', 'A7', 'A8');
INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES
  ('E1', '2023-01-01', 3000), ('E1', '2024-06-16', 3600);
)sql";

namespace {

// An unset variable reads as "", which E2eDb takes as a reason to skip.
std::string PgServerUri() {
  const char* uri = std::getenv("TAVIR_TEST_PG_URI");
  return uri != nullptr ? uri : "";
}

// The server URI with its database replaced: postgresql://host/db?params.
std::string WithDatabase(const std::string& uri, const std::string& name) {
  std::size_t scheme = uri.find("://");
  std::size_t slash = uri.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  std::size_t query = uri.find('?');
  if (slash == std::string::npos || (query != std::string::npos && slash > query)) {
    // No database part: insert one before the query.
    std::size_t at = query == std::string::npos ? uri.size() : query;
    return uri.substr(0, at) + "/" + name + uri.substr(at);
  }
  std::size_t end = query == std::string::npos ? uri.size() : query;
  return uri.substr(0, slash + 1) + name + uri.substr(end);
}

// PostgreSQL pads fixed-width columns with blanks; trimming lets one expected value serve both
// backends.
std::string Shown(const Value& v) { return RTrim(ValueText(v)); }

}  // namespace

E2eDb::E2eDb(const std::string& backend) : backend_(backend) {
  Status error;
  if (backend == "sqlite") {
    uri_ = scratch_.File("payroll.db");
    db_ = OpenDatabase(uri_, true, error);
  } else {
    server_uri_ = PgServerUri();
    if (server_uri_.empty()) {
      // No server is a skip and not a failure; db_ stays null, so Exec and Rows refuse to work on
      // this fixture.
      skipped_ = true;
      return;
    }
    // The process id separates test programs sharing a server, and the counter separates fixtures
    // within one program.
    static std::atomic<int> serial{0};
    pg_name_ = "tavir_e2e_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    auto server = OpenDatabase(server_uri_, false, error);
    if (!server) {
      ADD_FAILURE() << "cannot reach the PostgreSQL server: " << error.text;
      return;
    }
    (void)server->Execute("DROP DATABASE IF EXISTS " + pg_name_);
    if (Status e = server->Execute("CREATE DATABASE " + pg_name_); !e.ok()) {
      ADD_FAILURE() << "CREATE DATABASE: " << e.text;
      // An empty name tells the destructor that there is no database to drop.
      pg_name_.clear();
      return;
    }
    uri_ = WithDatabase(server_uri_, pg_name_);
    db_ = OpenDatabase(uri_, false, error);
  }
  if (!db_) {
    ADD_FAILURE() << "cannot open the fixture database: " << error.text;
    return;
  }
  if (Status e = CreateTables(*db_); !e.ok()) ADD_FAILURE() << "CreateTables: " << e.text;
}

E2eDb::~E2eDb() {
  // The fixture's own connection must go first, and the drop goes through the server URI because
  // PostgreSQL refuses to drop the database a session is connected to. FORCE ends sessions still
  // open there, such as one left by a killed run.
  db_.reset();
  if (pg_name_.empty()) return;
  Status error;
  if (auto server = OpenDatabase(server_uri_, false, error)) {
    (void)server->Execute("DROP DATABASE IF EXISTS " + pg_name_ + " WITH (FORCE)");
  }
}

void E2eDb::Exec(const std::string& sql) {
  ASSERT_TRUE(db_) << "no fixture database";
  if (Status e = db_->ExecuteScript(sql); !e.ok())
    ADD_FAILURE() << e.code << " " << e.text << "\n" << sql;
}

RowList E2eDb::Rows(const std::string& sql) {
  RowList out;
  // ASSERT_TRUE returns without a value, so a function with a result has to test and return by
  // hand.
  if (!db_) {
    ADD_FAILURE() << "no fixture database";
    return out;
  }
  std::unique_ptr<Cursor> cursor;
  if (Status e = db_->Query(sql, {}, cursor); !e.ok()) {
    ADD_FAILURE() << e.code << " " << e.text << "\n" << sql;
    return out;
  }
  while (cursor->Next()) {
    std::vector<std::string> row;
    for (int c = 0; c < cursor->ColumnCount(); ++c) row.push_back(Shown(cursor->Get(c)));
    out.push_back(std::move(row));
  }
  if (Status e = cursor->error(); !e.ok()) ADD_FAILURE() << e.code << " " << e.text << "\n" << sql;
  return out;
}

std::string E2eDb::One(const std::string& sql) {
  RowList rows = Rows(sql);
  if (rows.empty() || rows[0].empty()) return "";
  return rows[0][0];
}

// Both arguments are pasted into the SQL as they are. The condition must therefore read the same
// in a SQLite trigger and in PL/pgSQL, and the message can hold no single quote, nor a percent
// sign, which RAISE takes as a placeholder.
void E2eDb::RefuseInserts(const std::string& table, const std::string& when,
                          const std::string& message) {
  const std::string name = table + "_RECHAZO";
  if (backend_ == "sqlite") {
    Exec("CREATE TRIGGER " + name + " BEFORE INSERT ON " + table + " WHEN " + when +
         " BEGIN SELECT RAISE(ABORT, '" + message + "'); END;");
    return;
  }
  // PostgreSQL triggers call a function. RETURN NEW lets the other rows through; a null return
  // from a BEFORE trigger would drop them silently.
  Exec("CREATE FUNCTION " + name + "() RETURNS trigger AS $$ BEGIN IF " + when +
       " THEN RAISE EXCEPTION '" + message +
       "'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql;"
       "CREATE TRIGGER " +
       name + " BEFORE INSERT ON " + table + " FOR EACH ROW EXECUTE FUNCTION " + name + "();");
}

// The table moves aside and a view takes its name, so the failure comes in the middle of a run:
// other employees read normally, while this one's F_AUMENTO raises an error. On SQLite the error
// comes from json('x'), which is malformed JSON.
void E2eDb::BreakSalaryHistoryOf(const std::string& employee) {
  Exec("ALTER TABLE HSL RENAME TO HSL_DATOS;");
  if (backend_ == "sqlite") {
    Exec("CREATE VIEW HSL AS SELECT Empleado, CASE WHEN Empleado = '" + employee +
         "' THEN json('x') ELSE F_AUMENTO END AS F_AUMENTO, SALARIO FROM HSL_DATOS;");
    return;
  }
  // A view has no system columns of its own, so ctid is passed on by name for queries that ask for
  // it.
  Exec(
      "CREATE FUNCTION hsl_rechazar(d DATE) RETURNS DATE AS $$ BEGIN RAISE EXCEPTION "
      "'rechazado'; END $$ LANGUAGE plpgsql;"
      "CREATE VIEW HSL AS SELECT Empleado, CASE WHEN Empleado = '" +
      employee +
      "' THEN hsl_rechazar(F_AUMENTO) ELSE F_AUMENTO END AS F_AUMENTO, SALARIO, ctid "
      "FROM HSL_DATOS;");
}

// Every read of the view fails while the rows stay intact under the _DATOS name. On SQLite the sum
// gives -9223372036854775808, whose absolute value does not fit in 64 bits, so abs raises an
// overflow error.
void E2eDb::BreakReadsOf(const std::string& table) {
  Exec("ALTER TABLE " + table + " RENAME TO " + table + "_DATOS;");
  if (backend_ == "sqlite") {
    // The constant is worked out before the first row is looked for: refused on an empty table.
    Exec("CREATE VIEW " + table + " AS SELECT * FROM " + table +
         "_DATOS WHERE abs(-9223372036854775807 - length('x')) > 0;");
    return;
  }
  // A condition on no column is tested once, before any row: refused on an empty table too.
  Exec(
      "CREATE OR REPLACE FUNCTION tavir_rechazar() RETURNS BOOLEAN AS $$ BEGIN RAISE EXCEPTION "
      "'lectura rechazada'; END $$ LANGUAGE plpgsql;"
      "CREATE VIEW " +
      table + " AS SELECT *, ctid FROM " + table + "_DATOS WHERE (SELECT tavir_rechazar());");
}

namespace {

RunResult RunTavirFrom(const std::vector<std::string>& args, bool as_other_user,
                       const std::vector<std::string>& env, const std::string* input) {
  RunResult result;
  ScratchDir io;
  std::string in_path = "/dev/null";
  if (input != nullptr) {
    in_path = io.File("stdin");
    std::ofstream(in_path, std::ios::binary) << *input;
  }
  // Files rather than pipes: a child with much output cannot block on a full pipe while the parent
  // is still waiting for it to end.
  const std::string out_path = io.File("stdout"), err_path = io.File("stderr");
  std::vector<std::string> argv_text = {TAVIR_BIN};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argv_text, which must not change from here until execv.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return result;
  }
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    for (const std::string& entry : env) {
      const std::size_t eq = entry.find('=');
      // The child's own exit codes tell setup failures apart: 125 for an entry without "=", 126
      // for a failed change of user, 127 for a failed open or exec.
      if (eq == std::string::npos) _exit(125);
      setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
    }
    // Root passes file permission checks, so tests of refused access need another user. The
    // redirections are already open by now, so nobody needs no rights to them. Groups go before
    // the user id, because after setuid the process may no longer change them. A caller that is
    // not root keeps its own user.
    if (as_other_user && geteuid() == 0) {
      const struct passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
          setuid(nobody->pw_uid) != 0) {
        _exit(126);
      }
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A run ended by a signal has no exit code, so status keeps the value RunResult starts with.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.out = ReadWholeFile(out_path);
  result.err = ReadWholeFile(err_path);
  return result;
}

}  // namespace

RunResult RunTavir(const std::vector<std::string>& args, bool as_other_user,
                   const std::vector<std::string>& env) {
  return RunTavirFrom(args, as_other_user, env, nullptr);
}

RunResult RunTavirWithInput(const std::vector<std::string>& args, const std::string& input,
                            bool as_other_user) {
  return RunTavirFrom(args, as_other_user, {}, &input);
}

// The period holds tipo, clase, ano, mes and prd in that order; at() throws if one is missing. The
// serial number gives each run its own preview folder and CSV, so several runs on one database do
// not overwrite each other.
RunResult RunPeriod(E2eDb& db, const std::vector<std::string>& extra,
                    const std::vector<std::string>& period) {
  static std::atomic<int> serial{0};
  const int n = ++serial;
  const std::string preview = db.dir() + "/preview-" + std::to_string(n);
  const std::string csv = db.dir() + "/lines-" + std::to_string(n) + ".csv";
  std::vector<std::string> args = {
      "run",        "--db",        db.uri(),     "--tipo",     period.at(0), "--clase",
      period.at(1), "--ano",       period.at(2), "--mes",      period.at(3), "--prd",
      period.at(4), "--device",    "preview",    "--no-print", "--quiet",    "--preview-dir",
      preview,      "--lines-csv", csv};
  // A device given by the caller replaces the default pair, option and value together, so that the
  // option is not passed twice.
  if (std::find(extra.begin(), extra.end(), "--device") != extra.end()) {
    const auto device = std::find(args.begin(), args.end(), "--device");
    args.erase(device, device + 2);
  }
  args.insert(args.end(), extra.begin(), extra.end());
  RunResult r = RunTavir(args);
  r.lines_csv = csv;
  r.preview_dir = preview;
  return r;
}

// Drops the lines that begin with "Esperando ", which depend on timing, and keeps the rest with
// their line ends: "Esperando x\nFalla\n" becomes "Falla\n".
std::string WithoutWaits(const std::string& err) {
  std::string kept;
  std::size_t from = 0;
  while (from < err.size()) {
    std::size_t end = err.find('\n', from);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(from, end - from);
    if (line.rfind("Esperando ", 0) != 0) kept += line;
    from = end;
  }
  return kept;
}

RowList NoveltyRows(E2eDb& db) {
  return db.Rows(
      "SELECT EMPLEADO, CONCEPTO, SECUENCIA, VALOR, HORAS, OPERACION, TIPO_NOM, CLASE_NOM, ANO, "
      "MES, PRD, CODPRT, CODCPR, FECHA1, FECHA2, ANO_ACU, MES_ACU, PER_ACU FROM NVN ORDER BY ID");
}

RowList NoveltyShort(E2eDb& db) {
  return db.Rows(
      "SELECT EMPLEADO, CONCEPTO, SECUENCIA, VALOR, HORAS, OPERACION FROM NVN ORDER BY ID");
}

std::vector<std::string> TraceLines(E2eDb& db) {
  std::vector<std::string> lines;
  for (auto& row : db.Rows("SELECT LINEA FROM RRU ORDER BY ID")) lines.push_back(row[0]);
  return lines;
}

std::vector<std::map<std::string, std::string>> CsvTable::Records() const {
  std::vector<std::map<std::string, std::string>> out;
  for (const auto& row : rows) {
    std::map<std::string, std::string> rec;
    // A short row leaves its missing columns out of the map, and fields beyond the header are
    // dropped.
    for (std::size_t i = 0; i < header.size() && i < row.size(); ++i) rec[header[i]] = row[i];
    out.push_back(std::move(rec));
  }
  return out;
}

// Reads one character at a time, with quoted telling whether commas and line breaks are text or
// separators. The input "a ""b"", c",d gives two fields: a "b", c and d.
CsvTable ReadLinesCsv(const std::string& path) {
  const std::string text = ReadWholeFile(path);
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  // The flag any marks a record that has begun, so a last line without a line break is kept and a
  // final line break adds no blank record.
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    any = true;
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      // A moved-from string has no guaranteed content, so it is cleared before the next field.
      field.clear();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      record.push_back(std::move(field));
      field.clear();
      records.push_back(std::move(record));
      record.clear();
      any = false;
    } else {
      field += c;
    }
  }
  if (any) {
    record.push_back(std::move(field));
    records.push_back(std::move(record));
  }
  CsvTable table;
  if (!records.empty()) {
    table.header = records.front();
    table.rows.assign(records.begin() + 1, records.end());
  }
  return table;
}

namespace {

// Doubles single quotes, so d'Or becomes 'd''Or'.
std::string Literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace

// Each statement ends in a semicolon, so results can be joined with + into one script; an empty
// list gives "".
std::string ConceptParams(const std::string& concepto, const ParamList& params) {
  std::string sql;
  for (const auto& [key, value] : params) {
    sql += "INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) VALUES (" + Literal(concepto) + ", " +
           Literal(key) + ", " + Literal(value) + ");\n";
  }
  return sql;
}

std::string RunParams(const ParamList& params) {
  std::string sql;
  for (const auto& [key, value] : params) {
    sql +=
        "INSERT INTO VSV (CLAVE, VALOR) VALUES (" + Literal(key) + ", " + Literal(value) + ");\n";
  }
  return sql;
}

}  // namespace tavir::testing
