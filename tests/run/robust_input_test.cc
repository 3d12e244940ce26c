// Bad input, end to end, on both backends: each case changes the fixed payroll (kBasePayroll)
// or the database itself, runs `tavir run`, and expects its exit status, its message on standard
// error and what the novelties hold. Whatever the input, the program ends with a message or the
// reading the system fixes, never a crash or a hang, and no novelty holds an infinity or a NaN.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "outside/base/decimal.h"
#include "outside/db/schema.h"
#include "support/e2e.h"
#include "support/pdf_text.h"

namespace tavir::testing {
namespace {

struct InputCase {
  std::string name;
  bool sqlite_only = false;
  // Changes the database after the fixed payroll went in; may replace the --db argument.
  std::function<void(E2eDb&, std::string& db_arg)> prepare;
  std::vector<std::string> extra;  // more arguments of `tavir run`
  int status = 0;
  std::string message;  // a line standard error must hold; empty: anything
  int novelties = -1;   // the NVN rows afterwards; -1: any number
  std::vector<std::string> period = {"2024", "07", "1"};  // --ano, --mes, --prd
  bool other_user = false;  // the program runs as a user without rights of its own
  // More checks of the database afterwards.
  std::function<void(E2eDb&, const RunResult&)> check = nullptr;
};

// The concept's retroactive type: DS, the increase over every day of the window, needs no paid
// lines and no vacation: E1 gets one novelty of (15 - 12.5) x 8 x 30 = 600.
const char kConceptType[] =
    "INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) VALUES ('R100', 'Frt:TpRtr', 'DS');";

std::function<void(E2eDb&, std::string&)> Sql(std::string sql) {
  return [sql](E2eDb& db, std::string&) { db.Exec(sql); };
}

// Makes every text column accept NULL, as a database of another tool may, and fills the payroll
// again: the tables are dropped and made from the schema without its NOT NULL.
void NullableTables(E2eDb& db) {
  for (const char* table : {"EMP", "OGR", "PRT", "NOM", "TNM", "CPR", "CPT", "CAD", "HSL", "VAC",
                            "HVA", "EMR", "VLD", "TAG", "ACU", "TEV", "NVN", "RRU", "VSV", "VCP"}) {
    db.Exec(std::string("DROP TABLE ") + table);
  }
  for (std::string sql : SchemaStatements(db.backend())) {
    for (std::size_t at; (at = sql.find(" NOT NULL DEFAULT ''")) != std::string::npos;) {
      sql.erase(at, std::string(" NOT NULL DEFAULT ''").size());
    }
    db.Exec(sql);
  }
  db.Exec(kBasePayroll);
  db.Exec(kConceptType);
}

// A stored date column that holds something else than a date of years 1801 to 9999.
InputCase BadDate(const std::string& name, const std::string& value, bool sqlite_only) {
  return {"bad_date_" + name,
          sqlite_only,
          Sql("UPDATE EMP SET F_CAMBIO = " + value),
          {},
          0,
          "Fecha no válida en EMP.F_CAMBIO; se toma como vacía",
          // No salary change date: the change does not count, so there is nothing to pay.
          0};
}

// A period that the calendar (CPR: 2024/06/1, 2024/06/2, 2024/07/1) does not hold: refused before
// the first employee, naming the nearest periods.
InputCase NotInCalendar(const std::string& name, std::vector<std::string> period,
                        const std::string& nearest) {
  InputCase c{"period_" + name,
              false,
              nullptr,
              {},
              2,
              "En Parametros: El período " + period[0] + "/" + period[1] + "/" + period[2] +
                  " no está en el calendario de nómina (CPR) del tipo Q y la clase 1; " + nearest,
              0};
  c.period = std::move(period);
  return c;
}

// The database file cannot be written by the user who runs the program (SQLite: the file is read
// only and belongs to someone else; PostgreSQL: the database allows read-only transactions only).
void MakeReadOnly(E2eDb& db, std::string&) {
  namespace fs = std::filesystem;
  // The run's own files (report, lines export) go to the scratch folder.
  fs::permissions(db.dir(), fs::perms::all);
  if (db.backend() == "sqlite") {
    db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    fs::permissions(db.uri(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const char* side : {"-wal", "-shm"}) {
      if (fs::exists(db.uri() + side)) fs::permissions(db.uri() + side, fs::perms::all);
    }
  } else {
    db.Exec(
        "DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET default_transaction_read_only = on', "
        "current_database()); END $$;");
  }
}

// A parameter text in the run parameter and the concept parameters that read numbers.
InputCase ParamText(const std::string& name, const std::string& text) {
  return {"parameter_" + name,
          false,
          Sql(RunParams({{"Frt:Fecha", text}}) + ConceptParams("R100", {{"Frt:Factor", text},
                                                                        {"Frt:FactorPgd", text},
                                                                        {"Frt:FIniRtr", text},
                                                                        {"Frt:DiasAntes", text},
                                                                        {"Frt:DivAntes", text}})),
          {},
          0,
          "",
          -1};
}

std::vector<InputCase> Cases() {
  std::vector<InputCase> cases = {
      {"not_a_database",
       true,
       [](E2eDb& db, std::string& arg) {
         arg = db.dir() + "/texto.db";
         std::ofstream(arg) << "Esto no es una base de datos, es una lista de empleados.\n";
       },
       {},
       1,
       "file is not a database",
       -1},
      {"corrupt_database",
       true,
       [](E2eDb& db, std::string& arg) {
         db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
         arg = db.dir() + "/corrupta.db";
         std::filesystem::copy_file(db.uri(), arg);
         // Every page after the header page is overwritten.
         std::fstream f(arg, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(0, std::ios::end);
         const auto size = static_cast<std::size_t>(f.tellp());
         f.seekp(4096);
         f << std::string(size - 4096, '\xAB');
       },
       {},
       1,
       "database disk image is malformed",
       -1},
      {"missing_table",
       false,
       Sql("DROP TABLE HSL"),
       {},
       1,
       "Falta la tabla HSL en la base de datos",
       -1},
      {"missing_column",
       false,
       Sql("ALTER TABLE EMP DROP COLUMN F_CAMBIO"),
       {},
       1,
       "Falta la columna EMP.F_CAMBIO en la base de datos",
       -1},
      {"missing_id_column",
       false,
       Sql("DROP TABLE RRU; CREATE TABLE RRU (LINEA TEXT)"),
       {},
       1,
       "Falta la columna RRU.ID en la base de datos",
       -1},
      {"nulls_in_every_column",
       false,
       [](E2eDb& db, std::string&) {
         NullableTables(db);
         db.Exec(
             "UPDATE EMP SET APELLIDO = NULL, NOMBRE = NULL, Estado = NULL, F_ANTIGUEDAD = NULL, "
             "ATRIB1 = NULL, ATRIB2 = NULL, ATRIB3 = NULL, ATRIB4 = NULL, ATRIB5 = NULL, "
             "ATRIB6 = NULL, ATRIB7 = NULL, ATRIB8 = NULL;"
             "UPDATE PRT SET DESCRIPCION = NULL, AGRUPACION = NULL, DATO = NULL, "
             "Agrup_CPT = NULL, CODNOV = NULL;"
             "UPDATE NOM SET DESCRIPCION = NULL;"
             "UPDATE CPR SET CODNOV = NULL;"
             "UPDATE CPT SET DESCRIPCION = NULL, FCTBSC = NULL;"
             "UPDATE TNM SET Hrs_Per = NULL;"
             "INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES ('E1', NULL, NULL);"
             "INSERT INTO ACU (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, FECHA, VALOR, HORAS) "
             "VALUES ('E1', 'Q', '1', NULL, NULL, NULL, NULL);"
             "INSERT INTO VSV (CLAVE, VALOR) VALUES ('Frt:Fecha', NULL);"
             "INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) VALUES ('R100', 'Frt:Factor', NULL);"
             "INSERT INTO VLD (SUMA_DIA) VALUES (NULL);"
             "INSERT INTO TAG (TABLA) VALUES (NULL);"
             "INSERT INTO EMR (EMPLEADO) VALUES ('E1');"
             "INSERT INTO VAC (EMPLEADO) VALUES ('E1');");
       },
       {},
       0,
       "",
       // The undated salary row reads as day 0 with salary 0; whatever the run makes of it,
       // it completes.
       -1},
      {"null_salary_change_date", false, Sql("UPDATE EMP SET F_CAMBIO = NULL"), {}, 0, "", 0},
      BadDate("text", "'no es fecha'", true),
      BadDate("february_30", "'2024-02-30'", true),
      BadDate("number", "20240616", true),
      BadDate("year_1800", "'1800-12-31'", false),
      BadDate("year_10000", "'10000-01-01'", false),
      ParamText("exponent", "1e400"),
      ParamText("sign_only", "-"),
      ParamText("letters", "abc"),
      ParamText("twenty_digits", "99999999999999999999"),
      ParamText("blanks_around", "  12.5 "),
      {"quotes_semicolons_non_ascii",
       false,
       Sql("INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, Estado, "
           "F_ANTIGUEDAD, F_CAMBIO) VALUES ('E''2;DROP TABLE NVN', 'Núñez; O''Brien', "
           "'Ñandú \"Zoë\"', 'Q', '1', '', '2020-01-01', '2024-06-16');"
           "INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES "
           "('E''2;DROP TABLE NVN', '2023-01-01', 3000), "
           "('E''2;DROP TABLE NVN', '2024-06-16', 3600);"),
       {},
       0,
       "",
       2},
      {"zero_hours_per_day",
       false,
       Sql("UPDATE TNM SET Hrs_Dia = 0"),
       {},
       2,
       "En Parametros: Tipo de Nomina sin Horas por Dia o Dias por Mes",
       0},
      {"dry_run", false, Sql(RunParams({{"Frt:Debug", "1"}})), {"--dry-run"}, 0, "", 0},
      NotInCalendar("year_2030", {"2030", "07", "1"},
                    "el período más cercano es 2024/07/1 (anterior)"),
      NotInCalendar("month_13", {"2024", "13", "1"},
                    "el período más cercano es 2024/07/1 (anterior)"),
      NotInCalendar("year_letters", {"abcd", "07", "1"},
                    "el período más cercano es 2024/07/1 (anterior)"),
      NotInCalendar("before_the_calendar", {"2023", "12", "1"},
                    "el período más cercano es 2024/06/1 (siguiente)"),
      NotInCalendar("between_periods", {"2024", "06", "3"},
                    "los períodos más cercanos son 2024/06/2 (anterior) y 2024/07/1 (siguiente)"),
  };
  // The paid-lines sum of the payroll-rules library refused (ACU is a view whose dates of E1's
  // rows cannot be computed): the run stops and says so, instead of reading a sum of 0 and paying
  // what was paid already.
  cases.push_back(
      {"refused_paid_sum",
       false,
       [](E2eDb& db, std::string&) {
         const std::string failing = db.backend() == "sqlite"
                                         ? "abs(-9223372036854775807 - (length(EMPLEADO) - 1))"
                                         : "FECHA + 1 / (length(EMPLEADO) - 2)";
         db.Exec(
             "INSERT INTO ACU (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, FECHA, VALOR, HORAS) "
             "VALUES ('E1', 'Q', '1', 'R100', '2024-06-20', 500, 8);"
             "INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('PAG', 'R100');"
             "INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) VALUES ('R100', 'Frt:AgrPago', 'PAG');"
             "ALTER TABLE ACU RENAME TO ACU_DATOS;"
             "CREATE VIEW ACU AS SELECT EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, CASE WHEN "
             "EMPLEADO = 'E1' THEN " +
             failing + " ELSE FECHA END AS FECHA, VALOR, HORAS FROM ACU_DATOS;");
       },
       {},
       3,
       "Tabla ACU, empleado E1, concepto R100",
       0});
  // Given without its leading zero, the month is the calendar's "07": the novelty is stored under
  // the calendar's code with the period's dates, and the report's header shows them.
  InputCase no_zero{"period_without_leading_zero", false, nullptr, {}, 0, "", 1};
  no_zero.period = {"2024", "7", "01"};
  no_zero.check = [](E2eDb& db, const RunResult&) {
    EXPECT_EQ(db.Rows("SELECT ANO, MES, PRD, FECHA1, FECHA2, CODCPR FROM NVN"),
              (RowList{{"2024", "07", "1", "2024-07-15", "2024-07-15", "C3"}}));
    const std::vector<std::string> pages = PdfPages(db.dir() + "/Novedades de Retroactividad.pdf");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(std::regex_search(
        pages[0], std::regex("Periodo de Pago : Del +01\\.07\\.2024 +Al +15\\.07\\.2024")))
        << pages[0];
  };
  cases.push_back(no_zero);
  // The calendar writes the month both ways: "007" fits both, so the run asks for the code.
  InputCase ambiguous{"period_fits_two_calendar_periods",
                      false,
                      Sql("INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PRD, F_INICIO, F_FIN) "
                          "VALUES ('Q', '1', '2024', '7', '1', '2024-07-01', '2024-07-15');"),
                      {},
                      2,
                      "En Parametros: El período 2024/007/1 puede ser 2024/07/1 o 2024/7/1 en el "
                      "calendario de nómina (CPR) del tipo Q y la clase 1; escríbalo como el "
                      "calendario lo escribe",
                      0};
  ambiguous.period = {"2024", "007", "1"};
  cases.push_back(ambiguous);
  // A database the run cannot write is refused before the first employee, with its reason, and
  // once: not one refused novelty after another. A dry run on it goes through.
  InputCase read_only{"read_only_database",
                      false,
                      MakeReadOnly,
                      {},
                      1,
                      "No se puede escribir en la base de datos",
                      0};
  read_only.other_user = true;
  read_only.check = [](E2eDb&, const RunResult& r) {
    EXPECT_EQ(r.err.find("Error "), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Novedades escritas:"), std::string::npos) << r.out;
    // The way out is named by its Spanish primary option.
    EXPECT_NE(r.err.find("para ver el resultado sin escribir use --prueba"), std::string::npos)
        << r.err;
  };
  cases.push_back(read_only);
  InputCase read_only_dry{
      "read_only_database_dry_run", false, MakeReadOnly, {"--dry-run"}, 0, "", 0};
  read_only_dry.other_user = true;
  read_only_dry.check = [](E2eDb&, const RunResult& r) {
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Novedades calculadas: 1  Valor: 600"), std::string::npos) << r.out;
  };
  cases.push_back(read_only_dry);
  return cases;
}

class RobustInputTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RobustInputTest, EachBadInputEndsWithItsMessageOrReading) {
  for (const InputCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    if (c.sqlite_only && GetParam() != "sqlite") continue;
    E2eDb db(GetParam());
    TAVIR_NEED_SERVER(!db.skipped(), "the PostgreSQL test server (TAVIR_TEST_PG_URI)");
    db.Exec(kBasePayroll);
    db.Exec(kConceptType);
    std::string db_arg = db.uri();
    if (c.prepare) c.prepare(db, db_arg);
    const std::string csv = db.dir() + "/lineas.csv";
    std::vector<std::string> args = {
        "run",     "--db",       db_arg,    "--tipo",        "Q",      "--clase",     "1",
        "--ano",   c.period[0],  "--mes",   c.period[1],     "--prd",  c.period[2],   "--device",
        "preview", "--no-print", "--quiet", "--preview-dir", db.dir(), "--lines-csv", csv};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult r = RunTavir(args, c.other_user);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (!c.message.empty()) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      // Said once, not once per row.
      EXPECT_EQ(r.err.find(c.message), r.err.rfind(c.message)) << r.err;
    }
    if (db_arg != db.uri()) continue;  // the database file was replaced: nothing more to read
    RowList novelties = NoveltyShort(db);
    if (c.novelties >= 0) {
      EXPECT_EQ(novelties.size(), static_cast<std::size_t>(c.novelties));
    }
    for (const auto& row : novelties) {
      for (int column : {2, 3, 4}) {
        const double value = ParseReal(row[column]);
        EXPECT_TRUE(std::isfinite(value) &&
                    row[column].find_first_of("naifNAIF") == std::string::npos)
            << row[column];
      }
    }
    EXPECT_EQ(r.err.find("nan"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("inf"), std::string::npos) << r.err;
    if (c.check) c.check(db, r);
  }
}

// The quoted employee code goes into the novelty and the report as it is, and the statement that
// selected the employee's salary history was not changed by it.
TEST_P(RobustInputTest, CodesAndNamesWithQuotesSemicolonsAndAccentsAreDataOnly) {
  E2eDb db(GetParam());
  TAVIR_NEED_SERVER(!db.skipped(), "the PostgreSQL test server (TAVIR_TEST_PG_URI)");
  db.Exec(kBasePayroll);
  db.Exec(kConceptType);
  db.Exec(
      "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, Estado, F_ANTIGUEDAD, "
      "F_CAMBIO) VALUES ('E''2;--', 'Núñez; O''Brien', 'Ñandú', 'Q', '1', '', '2020-01-01', "
      "'2024-06-16');"
      "INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES ('E''2;--', '2023-01-01', 3000), "
      "('E''2;--', '2024-06-16', 3600);");
  RunResult r = RunPeriod(db);
  ASSERT_EQ(r.status, 0) << r.err;
  RowList novelties = NoveltyShort(db);
  ASSERT_EQ(novelties.size(), 2u);
  // Ordered by surname: Alba, then Núñez; both have the same salaries, so the same value.
  EXPECT_EQ(novelties[1][0], "E'2;--");
  EXPECT_EQ(novelties[1][3], novelties[0][3]);
  bool shown = false;
  for (const auto& line : ReadLinesCsv(r.lines_csv).Records()) {
    if (line.at("EMPLEADO") == "E'2;--") {
      shown = true;
      EXPECT_NE(line.at("APENMB").find("Núñez; O'Brien"), std::string::npos) << line.at("APENMB");
    }
  }
  EXPECT_TRUE(shown);
}

// A dry run does all of the run, report and export included, and writes no novelty and no trace
// row; its report lines are those of the real run.
TEST_P(RobustInputTest, DryRunWritesNothingAndReportsWhatTheRunWould) {
  E2eDb db(GetParam());
  TAVIR_NEED_SERVER(!db.skipped(), "the PostgreSQL test server (TAVIR_TEST_PG_URI)");
  db.Exec(kBasePayroll);
  db.Exec(kConceptType);
  db.Exec(RunParams({{"Frt:Debug", "1"}}));
  RunResult dry = RunPeriod(db, {"--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("(prueba: nada se escribió en la base de datos)"), std::string::npos);
  EXPECT_EQ(db.One("SELECT COUNT(*) FROM NVN"), "0");
  EXPECT_EQ(db.One("SELECT COUNT(*) FROM RRU"), "0");
  EXPECT_TRUE(std::filesystem::exists(dry.preview_dir + "/Novedades de Retroactividad.pdf"));

  RunResult real = RunPeriod(db);
  ASSERT_EQ(real.status, 0) << real.err;
  EXPECT_EQ(db.One("SELECT COUNT(*) FROM NVN"), "1");
  EXPECT_NE(db.One("SELECT COUNT(*) FROM RRU"), "0");
  EXPECT_EQ(ReadLinesCsv(dry.lines_csv).rows, ReadLinesCsv(real.lines_csv).rows);
}

// A run stopped midway by a refused statement keeps its trace rows and takes back the novelties
// it had written; of its metafile destination it leaves nothing, not even the page it had
// finished. HSL becomes a view whose rows of employee E2 fail when they are read (an integer
// overflow in SQLite, a division by zero in PostgreSQL), so E1 (Alba) gets its novelty and then the
// salary lookup of E2 (Zapata) is refused.
TEST_P(RobustInputTest, StoppedRunKeepsItsTraceRowsAndTakesBackItsNovelties) {
  E2eDb db(GetParam());
  TAVIR_NEED_SERVER(!db.skipped(), "the PostgreSQL test server (TAVIR_TEST_PG_URI)");
  db.Exec(kBasePayroll);
  db.Exec(kConceptType);
  db.Exec(RunParams({{"Frt:Debug", "1"}}));
  const std::string failing = GetParam() == "sqlite"
                                  ? "abs(-9223372036854775807 - (length(Empleado) - 1))"
                                  : "1 / (length(Empleado) - 2)";
  // A PostgreSQL view has no ctid of its own; the salary lookup orders by it.
  const std::string added_order = GetParam() == "sqlite" ? "" : ", ctid";
  db.Exec(
      "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, Estado, F_ANTIGUEDAD, "
      "F_CAMBIO) VALUES ('E2', 'Zapata', 'Eva', 'Q', '1', '', '2020-01-01', '2024-06-16');"
      "INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES ('E2', '2023-01-01', 3000);"
      "ALTER TABLE HSL RENAME TO HSL_DATOS;"
      "CREATE VIEW HSL AS SELECT Empleado, F_AUMENTO, CASE WHEN Empleado = 'E2' THEN " +
      failing + " ELSE SALARIO END AS SALARIO" + added_order + " FROM HSL_DATOS;");
  const std::string pages = db.dir() + "/paginas";
  std::filesystem::create_directories(pages);
  RunResult r = RunPeriod(db, {"--device", "metafile=" + pages + "/NOV"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(pages));
  // The refusal's own message, then where the run was: E2's salary lookup, before any concept.
  EXPECT_NE(r.err.find("\nTabla HSL, empleado E2, concepto ninguno\nLa corrida se detuvo: no se "
                       "escribió ninguna novedad\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("Novedades escritas:"), std::string::npos) << r.out;
  EXPECT_EQ(db.One("SELECT COUNT(*) FROM NVN"), "0");
  EXPECT_NE(db.One("SELECT COUNT(*) FROM RRU"), "0");
  // The trace explains the run up to the stop: E1's concept was computed.
  bool e1_traced = false;
  for (const std::string& line : TraceLines(db)) e1_traced |= line.find("E1") != std::string::npos;
  EXPECT_TRUE(e1_traced);
}

// A statement refused inside a concept: the line after the refusal names the table, the employee
// and the concept. Concept R100 is of the vacation type V, so each employee's vacations are read;
// VAC is a view whose row of E2 cannot be computed (E1 has none), so E1 is paid, then E2's
// vacation statement is refused in R100.
TEST_P(RobustInputTest, RefusalInsideAConceptNamesTheTableTheEmployeeAndTheConcept) {
  E2eDb db(GetParam());
  if (db.skipped()) GTEST_SKIP() << "TAVIR_TEST_PG_URI is not set";
  db.Exec(kBasePayroll);
  db.Exec("INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) VALUES ('R100', 'Frt:TpRtr', 'V');");
  const std::string failing = GetParam() == "sqlite"
                                  ? "abs(-9223372036854775807 - (length(EMPLEADO) - 1))"
                                  : "F_Sal + 1 / (length(EMPLEADO) - 2)";
  db.Exec(
      "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, Estado, F_ANTIGUEDAD, "
      "F_CAMBIO) VALUES ('E2', 'Zapata', 'Eva', 'Q', '1', '', '2020-01-01', '2024-06-16');"
      "INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES ('E2', '2023-01-01', 3000), "
      "('E2', '2024-06-16', 3600);"
      "INSERT INTO VAC (EMPLEADO, ANO, ESTADO, F_Sal, F_Reg) VALUES "
      "('E2', '2024', '1', '2024-06-20', '2024-06-25');"
      "ALTER TABLE VAC RENAME TO VAC_DATOS;"
      "CREATE VIEW VAC AS SELECT EMPLEADO, ANO, ESTADO, CASE WHEN EMPLEADO = 'E2' THEN " +
      failing + " ELSE F_Sal END AS F_Sal, F_Reg FROM VAC_DATOS;");
  RunResult r = RunPeriod(db);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find(" VAC "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nTabla VAC, empleado E2, concepto R100\nLa corrida se detuvo: no se "
                       "escribió ninguna novedad\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(db.One("SELECT COUNT(*) FROM NVN"), "0");
}

// A row that cannot be read in the middle of the employee rows is not their end: the run stops
// instead of completing on the employees before it. EMP becomes a view whose row of E2 fails
// when SQLite reads it (after E1's row, in surname order).
TEST_P(RobustInputTest, UnreadableEmployeeRowStopsTheRunInsteadOfEndingIt) {
  if (GetParam() != "sqlite") GTEST_SKIP() << "the failing row is made with SQLite's abs()";
  E2eDb db(GetParam());
  db.Exec(kBasePayroll);
  db.Exec(kConceptType);
  db.Exec(RunParams({{"Frt:Debug", "1"}}));
  db.Exec(
      "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, Estado, F_ANTIGUEDAD, "
      "F_CAMBIO) VALUES ('E2', 'Zapata', 'Eva', 'Q', '1', '', '2020-01-01', '2024-06-16');"
      "INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES ('E2', '2023-01-01', 3000), "
      "('E2', '2024-06-16', 3600);"
      "ALTER TABLE EMP RENAME TO EMP_DATOS;"
      "CREATE VIEW EMP AS SELECT EMPLEADO, APELLIDO, CASE WHEN EMPLEADO = 'E2' THEN "
      "abs(-9223372036854775807 - (length(EMPLEADO) - 1)) ELSE NOMBRE END AS NOMBRE, TIPO_NOM, "
      "CLASE_NOM, Estado, F_ANTIGUEDAD, F_CAMBIO, ATRIB1, ATRIB2, ATRIB3, ATRIB4, ATRIB5, ATRIB6, "
      "ATRIB7, ATRIB8 FROM EMP_DATOS;");
  RunResult r = RunPeriod(db);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("EMP integer overflow"), std::string::npos) << r.err;
  EXPECT_EQ(db.One("SELECT COUNT(*) FROM NVN"), "0");
  bool e1_traced = false;
  for (const std::string& line : TraceLines(db)) e1_traced |= line.find("E1") != std::string::npos;
  EXPECT_TRUE(e1_traced);
}

INSTANTIATE_TEST_SUITE_P(Backends, RobustInputTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tavir::testing
