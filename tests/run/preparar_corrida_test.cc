// Run setup and the exit statuses of `tavir run`, through the real binary: the setup checks in
// their order with their messages and captions, the hours check of the payroll type, missing
// calendar rows, grouping rows without a usable concept, and the statuses 0, 1, 2 and 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

class RunSetup : public E2eTest {};

// Each setup check ends the run with status 2, its message box on standard error as
// "CAPTION: TEXT", and nothing written. The checks run in this order: the retro concept, the
// payroll type (existence, then its hours), the empty list; an earlier failure hides the later.
TEST_P(RunSetup, ChecksInOrderWithTheirMessages) {
  struct Case {
    const char* name;
    const char* setup;
    const char* message;
  };
  const Case cases[] = {
      // The retro concept is missing from CPT: caption = the concept; reported before the
      // missing payroll type, and even with a grouping set.
      {"ConceptMissing", "UPDATE PRT SET Cpt_Ret = 'R999', Agrup_CPT = 'GRT'; DELETE FROM TNM;",
       "R999: Concepto no Definido\n"},
      // The payroll type is missing: reported before the empty list.
      {"PayrollTypeMissing", "UPDATE PRT SET Cpt_Ret = ''; DELETE FROM TNM;",
       "Envio Generado: Tipo de Nomina no Definido\n"},
      // Hours per day or days per month not above 0.
      {"NoHoursPerDay", "UPDATE TNM SET Hrs_Dia = 0;",
       "En Parametros: Tipo de Nomina sin Horas por Dia o Dias por Mes\n"},
      {"NoDaysPerMonth", "UPDATE TNM SET Dias_Mes = -1;",
       "En Parametros: Tipo de Nomina sin Horas por Dia o Dias por Mes\n"},
      // Neither a retro concept nor a grouping: the message keeps its trailing blank.
      {"NothingConfigured", "UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = '';",
       "En Parametros: Debe Definir Agrupacion o Concepto \n"},
      // A grouping whose rows have a blank or an unknown concept gives an empty list too.
      {"GroupingWithoutUsableConcepts",
       "UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT';"
       "INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GRT', ''), ('GRT', 'ZZZZ');",
       "En Parametros: Debe Definir Agrupacion o Concepto \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    db.Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
    db.Exec(c.setup);
    RunResult r = RunPeriod(db);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.message);
    EXPECT_TRUE(NoveltyShort(db).empty());
  }
}

// Grouping rows with a blank or an unknown concept are left out; the others stay, in concept
// order. Only A1 (DS, 600) is a concept of CPT.
TEST_P(RunSetup, GroupingSkipsBlankAndUnknownConcepts) {
  db().Exec(kBasePayroll);
  db().Exec(R"sql(
    UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT';
    INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES ('A1', 'Primero', 1);
    INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GRT', ''), ('GRT', 'ZZZZ'), ('GRT', 'A1'),
      ('OTRO', 'R100');
  )sql");
  db().Exec(ConceptParams("A1", {{"Frt:TpRtr", "DS"}}) +
            ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(NoveltyShort(db()), (RowList{{"E1", "A1", "1", "600", "240", ""}}));
}

// A missing calendar row of the retro window is not an error: its dates are 0, and without the
// window's first period the run trace shows an empty first date. Without the current period the
// run is refused before the first employee (a novelty without dates would be paid in no period):
// status 2, the message names the period and the nearest ones, and nothing is written.
TEST_P(RunSetup, MissingCalendarRowsGiveZeroDates) {
  {
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    db.Exec("DELETE FROM CPR WHERE MES = '06' AND PRD = '1';");
    db.Exec(RunParams({{"Frt:Debug", "1"}}));
    db.Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
    RunResult r = RunPeriod(db);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> trace = TraceLines(db);
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[1], " Rpt:FchIni  Rpt:FchFnl 30.06.2024 loc:tpfil  PRT:Nomina Q1");
  }
  {
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    db.Exec("DELETE FROM CPR WHERE MES = '07';");
    db.Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
    RunResult r = RunPeriod(db);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err,
              "En Parametros: El período 2024/07/1 no está en el calendario de nómina (CPR) del "
              "tipo Q y la clase 1; el período más cercano es 2024/06/2 (anterior); el "
              "calendario tiene 2 períodos, del 2024/06/1 al 2024/06/2\n");
    EXPECT_EQ(db.One("SELECT COUNT(*) FROM NVN"), "0");
    EXPECT_EQ(r.out.find("Novedades escritas:"), std::string::npos) << r.out;
  }
}

// Exit statuses: 0 completed; 3 a statement the database refuses: the stop message
// "<code> <text>" on standard error, a line saying where the run was (table, employee, concept)
// and a closing line saying that nothing was written, and no novelty kept; 1 the command cannot
// start: a database file that does not exist, a payroll table missing, no PRT row for the type and
// class, a missing required option. The refused statement is the salary history's: HSL keeps its
// columns (so the check before the run passes) but cannot serve the run's statement. SQLite: HSL is
// a view whose employee column is not JSON, so reading a row fails; PostgreSQL: F_AUMENTO is of
// type json, which has no ordering, so "ORDER BY HSL.F_AUMENTO" is refused.
TEST_P(RunSetup, ExitStatuses) {
  db().Exec(kBasePayroll);
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  RunResult ok = RunPeriod(db());
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(NoveltyShort(db()).size(), 1u);

  E2eDb refused(GetParam());
  refused.Exec(kBasePayroll);
  refused.Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  refused.Exec("ALTER TABLE HSL RENAME TO HSL_DATOS;");
  if (refused.backend() == "sqlite") {
    refused.Exec(
        "CREATE VIEW HSL AS SELECT json(Empleado) AS Empleado, F_AUMENTO, SALARIO FROM HSL_DATOS;");
  } else {
    refused.Exec(
        "CREATE TABLE HSL (Empleado CHAR(20) NOT NULL DEFAULT '', F_AUMENTO json,"
        " SALARIO DOUBLE PRECISION);"
        "INSERT INTO HSL (Empleado, SALARIO) VALUES ('E1', 3000);");
  }
  RunResult stopped = RunPeriod(refused);
  EXPECT_EQ(stopped.status, 3) << stopped.err;
  EXPECT_TRUE(std::regex_search(stopped.err,
                                std::regex("^-?[0-9]+ [^\n]+\nTabla HSL, empleado E1, concepto "
                                           "ninguno\nLa corrida se detuvo: no se escribió "
                                           "ninguna novedad\n$")))
      << stopped.err;
  EXPECT_TRUE(NoveltyShort(refused).empty());

  E2eDb gone(GetParam());
  gone.Exec(kBasePayroll);
  gone.Exec("DROP TABLE HSL;");
  RunResult missing_table = RunPeriod(gone);
  EXPECT_EQ(missing_table.status, 1);
  EXPECT_EQ(missing_table.err, "Falta la tabla HSL en la base de datos\n");

  RunResult no_file = RunTavir({"run", "--db", db().dir() + "/no-such.db", "--tipo", "Q", "--clase",
                                "1", "--ano", "2024", "--mes", "07", "--prd", "1", "--device",
                                "preview", "--no-print", "--quiet"});
  EXPECT_EQ(no_file.status, 1);
  EXPECT_FALSE(no_file.err.empty());

  RunResult no_prt =
      RunTavir({"run", "--db", db().uri(), "--tipo", "X", "--clase", "1", "--ano", "2024", "--mes",
                "07", "--prd", "1", "--device", "preview", "--no-print", "--quiet"});
  EXPECT_EQ(no_prt.status, 1);
  EXPECT_FALSE(no_prt.err.empty());

  RunResult bad_args = RunTavir({"run", "--db", db().uri()});
  EXPECT_EQ(bad_args.status, 1);
  EXPECT_EQ(NoveltyShort(db()).size(), 1u);
}

// A statement refused in the middle of the run (E2's salary history, after E1 was paid): the run
// stops with status 3, E1's novelty is taken back, and the trace rows that lead to the stop stay.
// HSL is a view whose F_AUMENTO cannot be computed for E2's rows only (SQLite: json() of a text
// that is not JSON; PostgreSQL: a function that raises).
TEST_P(RunSetup, StopInTheMiddleKeepsNoNovelty) {
  db().Exec(kBasePayroll);
  db().Exec(R"sql(
    INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, F_ANTIGUEDAD, F_CAMBIO)
      VALUES ('E2', 'Bravo', 'Beto', 'Q', '1', '2020-01-01', '2024-06-16');
    INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES
      ('E2', '2023-01-01', 3000), ('E2', '2024-06-16', 3600);
  )sql");
  db().BreakSalaryHistoryOf("E2");
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  db().Exec(RunParams({{"Frt:Debug", "1"}}));
  RunResult r = RunPeriod(db());
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(NoveltyShort(db()).empty());
  std::vector<std::string> trace = TraceLines(db());
  EXPECT_NE(std::find(trace.begin(), trace.end(), " empleado Despues de BuscarSlr E1 ChgSal# 1"),
            trace.end())
      << r.err;
  EXPECT_NE(std::find(trace.begin(), trace.end(), " empleado E2 ChgSal# 0"), trace.end());
}

// The employee statement refused: status 3, and the stop message is the code, " EMP ", the
// database's text, a blank and the statement as sent (which begins with a blank of its own).
// EMP keeps its columns, but its surname cannot be ordered by (SQLite: a view computing json()
// of a text that is not JSON; PostgreSQL: the column is of type json, which has no ordering).
TEST_P(RunSetup, RefusedEmployeeStatementStopsWithTheStatement) {
  db().Exec(kBasePayroll);
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  if (db().backend() == "sqlite") {
    db().Exec(
        "ALTER TABLE EMP RENAME TO EMP_DATOS;"
        "CREATE VIEW EMP AS SELECT EMPLEADO, json(APELLIDO) AS APELLIDO, NOMBRE, TIPO_NOM,"
        " CLASE_NOM, Estado, F_ANTIGUEDAD, F_CAMBIO, ATRIB1, ATRIB2, ATRIB3, ATRIB4, ATRIB5,"
        " ATRIB6, ATRIB7, ATRIB8 FROM EMP_DATOS;");
  } else {
    db().Exec(
        "ALTER TABLE EMP RENAME TO EMP_DATOS;"
        "CREATE TABLE EMP AS SELECT EMPLEADO, to_json(rtrim(APELLIDO)) AS APELLIDO, NOMBRE,"
        " TIPO_NOM, CLASE_NOM, Estado, F_ANTIGUEDAD, F_CAMBIO, ATRIB1, ATRIB2, ATRIB3, ATRIB4,"
        " ATRIB5, ATRIB6, ATRIB7, ATRIB8 FROM EMP_DATOS;");
  }
  RunResult r = RunPeriod(db());
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("(^|\n)-?[0-9]+ EMP [^\n]+  SELECT \\* FROM EMP  WHERE  EMP\\.TIPO_NOM "
                        "\\|\\|  EMP\\.CLASE_NOM = 'Q1' And EMP\\.Estado = '' ORDER BY "
                        "EMP\\.APELLIDO\nTabla EMP, empleado ninguno, concepto ninguno\n")))
      << r.err;
  EXPECT_TRUE(NoveltyShort(db()).empty());
}

TAVIR_E2E_BACKENDS(RunSetup);

}  // namespace
}  // namespace tavir::testing
