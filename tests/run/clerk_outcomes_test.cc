// What a clerk sees at the end of a run, through the real binary: a closing summary that adds up
// to the report, a progress display that ends full, a font that is not installed replaced with a
// warning and a size out of range refused, and nothing left behind that nobody asked for (no
// folder per run in the temporary folder, no earlier pages in a reused preview folder, no lock
// file beside the database).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "run/tavir.h"
#include "state/context.h"
#include "support/db_fixture.h"
#include "support/e2e.h"
#include "support/pdf_text.h"

namespace tavir::testing {
namespace {

namespace fs = std::filesystem;

// E1 has a salary change in the window (one line, one novelty of 600 and, with the accumulation
// parameters, one accumulation novelty of 600); E2 has none (read and skipped); E3 is retired
// (counted in the progress total, never read).
constexpr char kThreeEmployees[] = R"sql(
INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, Estado, F_ANTIGUEDAD, F_CAMBIO)
  VALUES ('E2', 'Bravo', 'Beto', 'Q', '1', '', '2020-01-01', '2023-01-01'),
         ('E3', 'Cano', 'Cora', 'Q', '1', 'R', '2020-01-01', '2024-06-16');
INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES ('E2', '2023-01-01', 3000);
)sql";

class ClerkOutcomes : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (IsSkipped()) return;
    db().Exec(kBasePayroll);
    db().Exec(kThreeEmployees);
    db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"},
                                     {"Frt:AfecACU", "S"},
                                     {"Frt:AnoAcu", "2024"},
                                     {"Frt:MesAcu", "06"},
                                     {"Frt:PerAcu", "2"},
                                     {"Frt:CptAcu", "A900"}}));
  }
};

TEST_P(ClerkOutcomes, ClosingSummaryAddsUpToTheReport) {
  const std::string pdf = db().dir() + "/report.pdf";
  RunResult r = RunTavir({"run", "--db", db().uri(), "--tipo", "Q", "--clase", "1", "--ano", "2024",
                          "--mes", "07", "--prd", "1", "--quiet", "--device", "disk=" + pdf,
                          "--print", "--preview-dir", db().dir() + "/preview"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Empleados: 2 leídos, 1 procesados, 1 en el reporte, 1 omitidos"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Líneas del reporte: 1  Total General: 600\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Novedades de acumulado (no se imprimen): 1  Valor: 600\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Novedades escritas: 2  Valor: 1,200  Horas: 480.00\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "2");
  // The summary's total is the one the report prints.
  std::vector<std::string> pages = PdfPages(pdf);
  ASSERT_FALSE(pages.empty());
  std::smatch total;
  ASSERT_TRUE(
      std::regex_search(pages.back(), total, std::regex("Total General[ .]+.* ([0-9,]+)\\s*\\n")))
      << pages.back();
  EXPECT_EQ(total[1].str(), "600");
  // The journal keeps the summary's counts.
  EXPECT_EQ(db().Rows("SELECT EMP_READ, EMP_PROCESSED, EMP_PRINTED, LINES FROM JRN"),
            (RowList{{"2", "1", "1", "1"}}));
}

TEST_P(ClerkOutcomes, PreviewFolderHoldsOnlyThisRunsPagesAndNothingIsLeftBehind) {
  ScratchDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  // No --preview-dir: the preview reuses this user's folder; a second run replaces it. The
  // period's runs are told to post their novelties again, which this test ignores.
  for (int run = 0; run < 2; ++run) {
    RunResult r =
        RunTavir({"run", "--db", db().uri(), "--tipo", "Q", "--clase", "1", "--ano", "2024",
                  "--mes", "07", "--prd", "1", "--quiet", "--device", "preview", "--again"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // A reprint of a run previews into the same folder.
  RunResult reprint = RunTavir({"reprint", "1", "--db", db().uri(), "--device", "preview"});
  ASSERT_EQ(reprint.status, 0) << reprint.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp.path())) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"tavir-preview-" + std::to_string(getuid())});
  EXPECT_EQ((fs::status(tmp.File(left.at(0))).permissions() & fs::perms::all),
            fs::perms::owner_all);

  // A reused --preview-dir loses the pages of an earlier, longer report.
  const std::string preview = db().dir() + "/preview";
  fs::create_directories(preview);
  WriteWholeFile(preview + "/page-000002.png", "an earlier report's page");
  WriteWholeFile(preview + "/notes.txt", "the clerk's own file");
  RunResult r = RunPeriod(db(), {"--again"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunTavir({"run", "--db", db().uri(), "--tipo", "Q", "--clase", "1", "--ano", "2024", "--mes",
                "07", "--prd", "1", "--quiet", "--device", "preview", "--preview-dir", preview,
                "--again"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(preview + "/page-000001.png"));
  EXPECT_FALSE(fs::exists(preview + "/page-000002.png"));
  EXPECT_TRUE(fs::exists(preview + "/notes.txt"));

  // Beside a SQLite database there is the database and SQLite's own files only.
  if (db().backend() == "sqlite") {
    for (const auto& entry : fs::directory_iterator(fs::path(db().uri()).parent_path())) {
      EXPECT_EQ(entry.path().filename().string().find(".lock"), std::string::npos) << entry.path();
    }
  }
}

TEST_P(ClerkOutcomes, FontsThatCannotBeUsedAreReplacedOrRefused) {
  struct Case {
    std::string font;
    int status;
    std::string said;  // on standard error
  };
  const Case kCases[] = {
      {"NoSuchFont", 0,
       "Aviso: la letra \"NoSuchFont\" no está instalada; el reporte usa DejaVu Sans Mono"},
      {"Courier:9", 0, "Aviso: la letra \"Courier\" no está instalada; el reporte usa"},
      {"DejaVu Sans:200", 1,
       "tamaño de letra fuera de rango en --letra: DejaVu Sans:200 (de 5 a 14 puntos)"},
      {"DejaVu Sans:4", 1, "tamaño de letra fuera de rango"},
      {"DejaVu Sans:10", 0, ""},
  };
  for (const auto& c : kCases) {
    // The same period each time, told to post its novelties again.
    RunResult r = RunPeriod(db(), {"--font", c.font, "--again"});
    EXPECT_EQ(r.status, c.status) << c.font << "\n" << r.err;
    if (c.said.empty()) {
      EXPECT_EQ(r.err, "") << c.font;
    } else {
      EXPECT_NE(r.err.find(c.said), std::string::npos) << c.font << "\n" << r.err;
    }
  }
}

TAVIR_E2E_BACKENDS(ClerkOutcomes);

// The progress display counts every row of EMP (the retired E3 too) but ends full once every
// selected employee has been processed. Drawn only on a terminal: the run is called in-process
// with a progress display on a string.
TEST(ClerkProgress, EndsAtOneHundredPercent) {
  E2eDb db("sqlite");
  db.Exec(kBasePayroll);
  db.Exec(kThreeEmployees);
  RunOptions options;
  options.quiet = false;
  options.preview_dir = db.dir() + "/preview";
  options.device.device = "preview";
  std::ostringstream out, err;
  App app(db.db(), options, nullptr, out, err, true);
  app.t.PRT.rec.TIPO_NOM = "Q";
  app.t.PRT.rec.CLASE_NOM = "1";
  ASSERT_TRUE(testing::Read(app.t.PRT.FetchByKey()));
  app.GLO.period.tipo = "Q";
  app.GLO.period.clase = "1";
  app.GLO.period.ano = "2024";
  app.GLO.period.mes = "07";
  app.GLO.period.prd = "1";
  EXPECT_EQ(TAVIR(app), RunOutcome::kCompleted) << err.str();
  const std::string shown = err.str();
  EXPECT_NE(shown.find("66%"), std::string::npos) << shown;  // two of three rows read
  EXPECT_NE(shown.find("] 100%"), std::string::npos) << shown;
}

}  // namespace
}  // namespace tavir::testing
