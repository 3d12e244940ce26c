// What every page of a report says about its run, through the real binary on both backends: a
// dry run's report (to disk and in the preview) says that nothing was posted, a pending run's
// that it waits for approval, a reprint of a run whose novelties a later run took back from NVN
// names the run that reverted or replaced it (and the reprint says so as it prints); a run that
// holds its novelties prints clean. `runs` shows which runs were reverted or replaced, and cuts a
// long note at a word.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>

#include "access/accounts.h"
#include "access/settings.h"
#include "outside/base/text.h"
#include "support/e2e.h"
#include "support/pdf_text.h"

namespace tavir::testing {
namespace {

const char kDry[] = "PRUEBA: NO SE REGISTRÓ NINGUNA NOVEDAD";
const char kPending[] = "PENDIENTE DE APROBACIÓN";
const char* const kEveryMark[] = {"PRUEBA", "PENDIENTE", "REVERTIDA", "REEMPLAZADA"};

const char kSecondEmployee[] = R"sql(
INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, F_ANTIGUEDAD, F_CAMBIO) VALUES
  ('E2', 'Bravo', 'Beto', 'Q', '1', '2020-01-01', '2024-06-16');
INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES
  ('E2', '2023-01-01', 3000), ('E2', '2024-06-16', 3600);
)sql";

// Reads of JRN that look at a run's ACTION or REF_RUN are refused for every run but `kept`: the run
// itself reads, and the search for the runs that reverted or replaced it is refused.
void RefuseActionsBut(E2eDb& db, int kept) {
  const bool sqlite = db.backend() == "sqlite";
  const RowList columns =
      sqlite ? db.Rows("SELECT name FROM pragma_table_info('JRN')")
             : db.Rows(
                   "SELECT column_name FROM information_schema.columns WHERE table_name = "
                   "'jrn' ORDER BY ordinal_position");
  const std::string id = std::to_string(kept);
  std::string list;
  for (const auto& column : columns) {
    const std::string name = column.at(0);
    std::string shown = name;
    if (Upper(name) == "ACTION" || Upper(name) == "REF_RUN") {
      shown = sqlite ? "CASE WHEN ID = " + id + " THEN " + name +
                           " ELSE abs(-9223372036854775807 - length('x')) END AS " + name
                     : "tavir_rechazar_si(ID <> " + id + ", " + name + ") AS " + name;
    }
    list += (list.empty() ? "" : ", ") + shown;
  }
  db.Exec("ALTER TABLE JRN RENAME TO JRN_DATOS;");
  if (!sqlite) {
    db.Exec(
        "CREATE OR REPLACE FUNCTION tavir_rechazar_si(rechazar BOOLEAN, valor ANYELEMENT) "
        "RETURNS ANYELEMENT "
        "AS $$ BEGIN IF rechazar THEN RAISE EXCEPTION 'lectura rechazada'; END IF; RETURN valor; "
        "END $$ LANGUAGE plpgsql STABLE;");
  }
  db.Exec("CREATE VIEW JRN AS SELECT " + list + " FROM JRN_DATOS;");
}

class ReportMarks : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (IsSkipped()) return;
    db().Exec(kBasePayroll);
    db().Exec(kSecondEmployee);
    db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  }
  RunResult Tavir(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--db", db().uri()});
    return RunTavir(args);
  }
  std::string File(const std::string& name) { return db().dir() + "/" + name; }
  // July's first period to disk, as a clerk runs it (the preview in the test's own folder).
  RunResult RunToDisk(const std::string& pdf, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {
        "run",          "--tipo",     "Q",         "--clase", "1", "--año",
        "2024",         "--mes",      "07",        "--prd",   "1", "--destino",
        "disco=" + pdf, "--imprimir", "--silencio"};
    args.insert(args.end(), {"--carpeta-vista", pdf + "-vista"});
    args.insert(args.end(), extra.begin(), extra.end());
    return Tavir(args);
  }
  RunResult ReprintToDisk(const std::string& run, const std::string& pdf) {
    return Tavir({"reprint", run, "--destino", "disco=" + pdf, "--carpeta-vista", pdf + "-vista"});
  }
};

TEST_P(ReportMarks, EveryPageSaysWhatBecameOfTheRun) {
  struct Case {
    std::string what, pdf, mark, said;  // mark "": none; said: what the command told
  };
  std::vector<Case> cases;
  auto ran = [&](const RunResult& r) {
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  // 1: a real run, which holds its novelties.
  cases.push_back({"plain run", File("plain.pdf"), "", ran(RunToDisk(File("plain.pdf")))});
  // 2: a dry run to disk, and one in the preview.
  cases.push_back(
      {"dry run", File("dry.pdf"), kDry, ran(RunToDisk(File("dry.pdf"), {"--prueba"}))});
  RunResult previewed = RunPeriod(db(), {"--dry-run"});
  cases.push_back({"dry run's preview", previewed.preview_dir + "/Novedades de Retroactividad.pdf",
                   kDry, ran(previewed)});
  cases.push_back({"reprint of a run that holds its novelties", File("held.pdf"), "",
                   ran(ReprintToDisk("1", File("held.pdf")))});
  // 4 replaces 1; 5 reverts 4.
  ran(RunToDisk(File("replacing.pdf"), {"--reemplazar"}));
  cases.push_back({"reprint of a replaced run", File("replaced.pdf"),
                   "REEMPLAZADA POR LA CORRIDA 4", ran(ReprintToDisk("1", File("replaced.pdf")))});
  ASSERT_EQ(Tavir({"revert", "4", "--si"}).status, 0);
  cases.push_back({"reprint of a reverted run", File("reverted.pdf"), "REVERTIDA POR LA CORRIDA 5",
                   ran(ReprintToDisk("4", File("reverted.pdf")))});
  // 6: with approval in force, by this login's account.
  const Actor boss{"jefa", "10.0.0.5"};
  const std::string login = getpwuid(geteuid())->pw_name;
  for (const auto& [name, role] : {std::pair{std::string("jefa"), Role::kAdministrador},
                                   std::pair{login, Role::kPreparador}}) {
    ASSERT_TRUE(
        AddAccount(db().db(), boss, {name, "", role, "clave-de-" + name + "-1"}, LeastHashCost())
            .ok());
  }
  ASSERT_TRUE(SetApproval(db().db(), boss, true).ok());
  cases.push_back(
      {"pending run", File("pending.pdf"), kPending, ran(RunToDisk(File("pending.pdf")))});
  cases.push_back({"reprint of a pending run", File("pending-again.pdf"), kPending,
                   ran(ReprintToDisk("6", File("pending-again.pdf")))});

  const std::map<std::string, std::string> notices = {
      {"REEMPLAZADA POR LA CORRIDA 4",
       "La corrida 1 fue reemplazada por la corrida 4: sus novedades se retiraron de NVN, y cada "
       "página lo dice\n"},
      {"REVERTIDA POR LA CORRIDA 5",
       "La corrida 4 fue revertida por la corrida 5: sus novedades se retiraron de NVN, y cada "
       "página lo dice\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> pages = PdfPages(c.pdf);
    ASSERT_FALSE(pages.empty()) << c.pdf;
    for (const std::string& page : pages) {
      if (!c.mark.empty()) {
        EXPECT_EQ(Occurrences(page, c.mark), 1) << page;
      }
      for (const char* mark : kEveryMark) {
        if (c.mark.rfind(mark, 0) != 0) {
          EXPECT_EQ(Occurrences(page, mark), 0) << page;
        }
      }
      EXPECT_NE(page.find("Total General"), std::string::npos) << page;
    }
    auto notice = notices.find(c.mark);
    if (notice != notices.end()) {
      EXPECT_NE(c.said.find(notice->second), std::string::npos) << c.said;
    } else {
      EXPECT_EQ(c.said.find(" fue re"), std::string::npos) << c.said;
    }
  }
  // The reprint of a run that holds its novelties is the first print's, but for the clock.
  const std::regex clock("(Fecha|Hora) :[^\n]*");
  EXPECT_EQ(std::regex_replace(PdfPages(File("plain.pdf")).at(0), clock, "$1"),
            std::regex_replace(PdfPages(File("held.pdf")).at(0), clock, "$1"));

  // The runs list: what became of each completed run, beside what it did.
  RunResult list = Tavir({"runs", "--estado", "completada"});
  ASSERT_EQ(list.status, 0) << list.err;
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"5", "reversión[^\n]*  revierte 4"},
      {"4", "completada[^\n]*  revertida por 5; reemplaza 1"},
      {"1", "completada[^\n]*  reemplazada por 4"}};
  for (const auto& [run, line] : lines) {
    EXPECT_TRUE(std::regex_search(list.out, std::regex("(^|\n) +" + run + "  " + line + "\n")))
        << run << "\n"
        << list.out;
  }
}

// A long note is cut at a word, "…" saying more was left out; a short one is whole.
TEST_P(ReportMarks, RunsListCutsALongNoteAtAWord) {
  ASSERT_EQ(RunPeriod(db(), {"--dry-run"}).status, 0);
  ASSERT_EQ(RunPeriod(db(), {"--dry-run"}).status, 0);
  db().Exec(
      "UPDATE JRN SET MESSAGE = 'La base de datos rechazó la lectura de los salarios del "
      "empleado E2 en el período' WHERE ID = 1");
  db().Exec("UPDATE JRN SET MESSAGE = 'Corta y entera' WHERE ID = 2");
  RunResult list = Tavir({"runs"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("  La base de datos rechazó la lectura de los salarios del…\n"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("  Corta y entera\n"), std::string::npos) << list.out;
}

// A refused read of what became of a run stops the list and the reprint: the run is never shown
// as one that holds its novelties.
TEST_P(ReportMarks, RefusedReadOfTheLaterRunsIsNeverNone) {
  ASSERT_EQ(RunPeriod(db(), {"--dry-run"}).status, 0);
  ASSERT_EQ(RunPeriod(db()).status, 0);
  RefuseActionsBut(db(), 2);
  const std::string said =
      "No se puede leer si una corrida posterior revirtió o reemplazó la corrida 2: ";
  RunResult list = Tavir({"runs", "--limite", "1"});
  EXPECT_EQ(list.status, 1) << list.out;
  EXPECT_NE(list.err.find(said), std::string::npos) << list.err;
  EXPECT_EQ(list.out.find("completada"), std::string::npos) << list.out;
  RunResult reprint = ReprintToDisk("2", File("copia.pdf"));
  EXPECT_NE(reprint.status, 0) << reprint.out;
  EXPECT_NE(reprint.err.find(said), std::string::npos) << reprint.err;
  EXPECT_FALSE(std::filesystem::exists(File("copia.pdf")));
}

TAVIR_E2E_BACKENDS(ReportMarks);

}  // namespace
}  // namespace tavir::testing
