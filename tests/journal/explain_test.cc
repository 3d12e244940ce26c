// `tavir explain` against the run itself, on both backends: for one concept of each kind of type
// code of the demo payroll (and one code the run does not list), the explanation's formula,
// rounded, and its result give the figures of the run's line in the lines export, written in the
// style asked for (the report's by default).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "demo/demo_data.h"
#include "journal/explain_run.h"
#include "outside/base/decimal.h"
#include "outside/base/number_style.h"
#include "outside/base/text.h"
#include "support/e2e.h"

namespace tavir::testing {
namespace {

class Explain : public E2eTest {};

TEST_P(Explain, EachTypeCodeGivesTheRunsFigures) {
  DemoSize size;
  size.employees = 30;
  size.concepts = 15;
  DemoPeriod p;
  ASSERT_TRUE(BuildDemoDatabase(db().db(), size, &p).ok());
  // The fifteenth concept gets a code the run does not list: valued by the last rule.
  db().Exec("UPDATE VCP SET VALOR = 'ZZ' WHERE CONCEPTO = 'R115' AND CLAVE = 'Frt:TpRtr'");
  RunResult run = RunPeriod(db(), {}, {p.tipo, p.clase, p.ano, p.mes, p.prd});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = ReadLinesCsv(run.lines_csv).Records();
  std::map<std::string, std::string> code_of;
  for (const auto& row : db().Rows("SELECT CONCEPTO, VALOR FROM VCP WHERE CLAVE = 'Frt:TpRtr'")) {
    code_of[RTrim(row[0])] = RTrim(row[1]);
  }
  std::set<std::string> explained;
  // The line's figure as the explanation writes it: to the unit, in the report's style.
  auto shown = [](const std::string& exact) { return Money(ParseReal(exact), ReportStyle()); };
  for (const auto& line : lines) {
    const std::string concepto = line.at("CONCEPTO"), code = code_of[concepto];
    if (!explained.insert(code).second) continue;
    RunResult ex = RunTavir({"explain", "--db", db().uri(), "--tipo", p.tipo, "--clase", p.clase,
                             "--ano", p.ano, "--mes", p.mes, "--prd", p.prd, "--empleado",
                             line.at("EMPLEADO"), "--concepto", concepto});
    ASSERT_EQ(ex.status, 0) << ex.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        ex.out, m,
        std::regex("Resultado " + concepto + ": total (\\S+), pagado (\\S+), reajuste (\\S+)\n")))
        << code << "\n"
        << ex.out;
    EXPECT_EQ(m[1], shown(line.at("VLRTTLCPT"))) << code;
    EXPECT_EQ(m[2], shown(line.at("VLRPGDCPT"))) << code;
    EXPECT_EQ(m[3], shown(line.at("VLRRETCPT"))) << code;
    ASSERT_TRUE(
        std::regex_search(ex.out, m, std::regex("Total debido redondeado a unidades: (\\S+)\n")))
        << ex.out;
    EXPECT_EQ(m[1], shown(line.at("VLRTTLCPT"))) << code << "\n" << ex.out;
    EXPECT_NE(ex.out.find("Fórmula del tipo " + Upper(code) + ": "), std::string::npos) << ex.out;
  }
  // In another style the same figures are grouped and separated as it says.
  const auto& first = lines.front();
  RunResult comma =
      RunTavir({"explain", "--db", db().uri(), "--tipo", p.tipo, "--clase", p.clase, "--año", p.ano,
                "--mes", p.mes, "--prd", p.prd, "--empleado", first.at("EMPLEADO"), "--concepto",
                first.at("CONCEPTO"), "--estilo", "coma-decimal"});
  ASSERT_EQ(comma.status, 0) << comma.err;
  EXPECT_NE(comma.out.find("Resultado " + first.at("CONCEPTO") + ": total " +
                           Money(ParseReal(first.at("VLRTTLCPT")), *StyleNamed("coma-decimal"))),
            std::string::npos)
      << comma.out;
  EXPECT_EQ(comma.out.find(" 18995.833333333332"), std::string::npos) << comma.out;
  for (const char* code :
       {"V", "VU", "VN", "DS", "DF", "P", "PV", "T", "TN", "BV", "DD", "H", "HE", "CW", "ZZ"}) {
    EXPECT_TRUE(explained.count(code)) << "no line of type " << code;
  }
  // Explaining wrote nothing and recorded nothing beyond the run.
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM JRN"), "1");
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM RRU"), "0");
}

// An employee without a salary change that counts gets the rule and no novelty; explaining a run
// after a salary correction says the data changed and shows both results.
TEST_P(Explain, SaysWhyThereIsNoNoveltyAndWhenTheDataChanged) {
  db().Exec(kBasePayroll);
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  db().Exec(R"sql(
    INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, F_ANTIGUEDAD, F_CAMBIO)
      VALUES ('E2', 'Bravo', 'Beto', 'Q', '1', '2020-01-01', '2024-01-10');
    INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES ('E2', '2024-01-10', 3600);
  )sql");
  ASSERT_EQ(RunPeriod(db()).status, 0);
  RunResult none = RunTavir({"explain", "--db", db().uri(), "1", "--empleado", "E2"});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.out.find("Fecha de cambio (EMP.F_CAMBIO) 10.01.2024: cuenta si cae en la "
                          "retroactividad del 01.06.2024 al 30.06.2024 -> el cambio no cuenta"),
            std::string::npos)
      << none.out;
  EXPECT_NE(none.out.find("No hay novedad"), std::string::npos) << none.out;
  EXPECT_NE(none.out.find("Los datos no cambiaron desde la corrida 1"), std::string::npos)
      << none.out;

  db().Exec("UPDATE HSL SET SALARIO = 3900 WHERE Empleado = 'E1' AND SALARIO = 3600");
  RunResult changed = RunTavir({"explain", "--db", db().uri(), "1", "--empleado", "E1"});
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_NE(changed.out.find("Los datos cambiaron desde la corrida 1"), std::string::npos)
      << changed.out;
  EXPECT_NE(changed.out.find("En la corrida 1:\n  Resultado R100: total 600, pagado 0, reajuste "
                             "600\nAhora:\n  Resultado R100: total 900, pagado 0, reajuste 900\n"),
            std::string::npos)
      << changed.out;
  EXPECT_NE(changed.out.find("Fórmula del tipo DS: (Act - Ant) x (DA + DD) x F\n    = (130 - 100) "
                             "x (15 + 15) x 1 = 900\n"),
            std::string::npos)
      << changed.out;
  EXPECT_NE(changed.out.find("Novedad escrita: concepto R100, valor 900, horas 240"),
            std::string::npos)
      << changed.out;
}

// Two concepts of the employee in a row with the same adjustment: each one's novelty is said under
// that concept, in both modes that list a grouping's concepts (each novelty under its own concept,
// or both under the retroactive concept). R100 and R200 are both DS: 600 each.
TEST_P(Explain, EachConceptGetsItsOwnNoveltyWhenTheirAdjustmentsAreEqual) {
  db().Exec(kBasePayroll);
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}) +
            ConceptParams("R200", {{"Frt:TpRtr", "DS"}}) +
            "INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES ('R200', 'Otro', 1);"
            "INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GRT', 'R100'), ('GRT', 'R200');");
  struct Case {
    const char* mode;
    const char* prt;
    const char* first;   // the novelty said under R100
    const char* second;  // and under R200
  };
  const Case kCases[] = {
      {"each under its own", "UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT'",
       "Novedad escrita: concepto R100, valor 600, horas 240",
       "Novedad escrita: concepto R200, valor 600, horas 240"},
      {"both under the retro concept", "UPDATE PRT SET Cpt_Ret = 'R100', Agrup_CPT = 'GRT'",
       "Novedad escrita: concepto R100, valor 600, horas 240",
       "Novedad escrita: concepto R100, valor 600, horas 240"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    db().Exec(c.prt);
    RunResult ex = RunTavir({"explain", "--db", db().uri(), "--tipo", "Q", "--clase", "1", "--ano",
                             "2024", "--mes", "07", "--prd", "1", "--empleado", "E1"});
    ASSERT_EQ(ex.status, 0) << ex.err;
    const std::size_t r100 = ex.out.find("Concepto R100 "), r200 = ex.out.find("Concepto R200 ");
    ASSERT_NE(r100, std::string::npos) << ex.out;
    ASSERT_NE(r200, std::string::npos) << ex.out;
    ASSERT_LT(r100, r200) << ex.out;
    const std::string first = ex.out.substr(r100, r200 - r100), second = ex.out.substr(r200);
    EXPECT_NE(first.find(c.first), std::string::npos) << ex.out;
    EXPECT_EQ(first.find("Novedad escrita", first.find(c.first) + 1), std::string::npos)
        << "one novelty under R100\n"
        << ex.out;
    EXPECT_NE(second.find(c.second), std::string::npos) << ex.out;
    EXPECT_EQ(ex.out.find("Sin novedad"), std::string::npos) << ex.out;
  }
}

// On a database the explaining user cannot write, the explanation's dry run sends no writes; it
// still says the novelties the run would write, not "Sin novedad". SQLite: the file is read only
// and belongs to another user; PostgreSQL: the database allows read-only transactions only.
TEST_P(Explain, SaysTheNoveltiesOnADatabaseThatCannotBeWritten) {
  db().Exec(kBasePayroll);
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  if (GetParam() == "sqlite") {
    namespace fs = std::filesystem;
    db().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    fs::permissions(db().dir(), fs::perms::all);
    fs::permissions(db().uri(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  } else {
    db().Exec(
        "DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET default_transaction_read_only = on', "
        "current_database()); END $$;");
  }
  RunResult ex = RunTavir({"explain", "--db", db().uri(), "--tipo", "Q", "--clase", "1", "--ano",
                           "2024", "--mes", "07", "--prd", "1", "--empleado", "E1"},
                          true);
  ASSERT_EQ(ex.status, 0) << ex.err;
  EXPECT_NE(ex.out.find("Novedad escrita: concepto R100, valor 600, horas 240"), std::string::npos)
      << ex.out;
  EXPECT_EQ(ex.out.find("Sin novedad"), std::string::npos) << ex.out;
}

// An employee that EMP does not hold is answered with status 1 and a message, not explained.
TEST_P(Explain, AnUnknownEmployeeIsAnError) {
  db().Exec(kBasePayroll);
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  RunResult ex = RunTavir({"explain", "--db", db().uri(), "--tipo", "Q", "--clase", "1", "--ano",
                           "2024", "--mes", "07", "--prd", "1", "--empleado", "E9"});
  EXPECT_EQ(ex.status, 1) << ex.out;
  EXPECT_NE(ex.err.find("No hay un empleado E9 en EMP"), std::string::npos) << ex.err;
  EXPECT_EQ(ex.out.find("Explicación"), std::string::npos) << ex.out;
}

// For the page: each concept's steps come apart with the trace's own figures, without the
// statements the run sent, and the explanation itself keeps its words and rounded figures.
TEST_P(Explain, StepsComeApartWithTheirExactFiguresAndNoStatements) {
  DemoSize size;
  size.employees = 12;
  DemoPeriod p;
  ASSERT_TRUE(BuildDemoDatabase(db().db(), size, &p).ok());
  PeriodRequest period;
  period.tipo = p.tipo;
  period.clase = p.clase;
  period.ano = p.ano;
  period.mes = p.mes;
  period.prd = p.prd;
  const std::string empleado = db().One("SELECT MIN(EMPLEADO) FROM EMP");
  std::ostringstream whole, err;
  ASSERT_EQ(ExplainEmployee(db().db(), period, nullptr, empleado, "", whole, err), 0) << err.str();
  ASSERT_NE(whole.str().find("Paso a paso"), std::string::npos) << whole.str();
  std::ostringstream readable;
  std::vector<std::string> steps;
  ASSERT_EQ(ExplainEmployee(db().db(), period, nullptr, empleado, "", readable, err, ReportStyle(),
                            &steps),
            0)
      << err.str();
  EXPECT_EQ(readable.str().find("Paso a paso"), std::string::npos) << readable.str();
  EXPECT_EQ(readable.str().find("SELECT"), std::string::npos) << readable.str();
  EXPECT_NE(readable.str().find("Resultado "), std::string::npos) << readable.str();
  ASSERT_FALSE(steps.empty());
  bool exact = false;
  for (const std::string& step : steps) {
    EXPECT_TRUE(std::regex_search(step, std::regex("^R\\d+: "))) << step;
    EXPECT_EQ(Upper(step).find("SELECT "), std::string::npos) << step;
    // A daily or hourly salary in full, as the run computed it.
    if (std::regex_search(step, std::regex("\\d\\.\\d{5,}"))) exact = true;
  }
  EXPECT_TRUE(exact) << steps.front();
}

TAVIR_E2E_BACKENDS(Explain);

}  // namespace
}  // namespace tavir::testing
