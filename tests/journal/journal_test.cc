// The run journal through the real binary, on both backends: every run on record with its
// status; a second run of a period whose novelties an earlier run still holds is cancelled before
// its first employee, unless it replaces them or adds them again; runs of other concepts or
// employees of the period go on; revert, show, runs, reprint and diff read the journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "outside/base/number_style.h"
#include "outside/base/process.h"
#include "support/e2e.h"
#include "support/pdf_text.h"

namespace tavir::testing {
namespace {

// A second employee E2 like E1 (3000 -> 3600 on 16 June, "DS" 600 each).
const char kTwoEmployees[] = R"sql(
INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, F_ANTIGUEDAD, F_CAMBIO) VALUES
  ('E2', 'Bravo', 'Beto', 'Q', '1', '2020-01-01', '2024-06-16');
INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES
  ('E2', '2023-01-01', 3000), ('E2', '2024-06-16', 3600);
)sql";

class Journal : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (IsSkipped()) return;
    db().Exec(kBasePayroll);
    db().Exec(kTwoEmployees);
    db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  }
  RunResult Tavir(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--db", db().uri()});
    return RunTavir(args);
  }
  // JRN rows: ID, ACTION, STATUS, REF_RUN, GONE, NOVELTIES, LINES.
  RowList JournalRows() {
    return db().Rows(
        "SELECT ID, ACTION, STATUS, REF_RUN, GONE, NOVELTIES, LINES FROM JRN ORDER BY ID");
  }
};

TEST_P(Journal, EveryRunIsRecordedWithWhatItDid) {
  RunResult r = RunPeriod(db(), {"--empresa", "ACME", "--usuario", "ana"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Corrida 1\n"), std::string::npos) << r.out;
  EXPECT_EQ(JournalRows(), (RowList{{"1", "run", "completed", "0", "0", "2", "2"}}));
  EXPECT_EQ(
      db().Rows("SELECT TIPO_NOM, CLASE_NOM, ANO, MES, PRD, CPT_RET, MODE, USER_NAME, EMPRESA,"
                " EMP_READ, EMP_PROCESSED, EMP_PRINTED, VALUE_TOTAL, HOURS_TOTAL, DIAINI,"
                " FCHFNL, NOMINA FROM JRN"),
      (RowList{{"Q", "1", "2024", "07", "1", "R100", "2", "ana", "ACME", "2", "2", "2", "1200",
                "480", "2024-07-01", "2024-06-30", "Nomina Quincenal"}}));
  // The novelties are tied to the run by their keys.
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN n JOIN JNV v ON n.ID BETWEEN v.FIRST_ID AND"
                     " v.LAST_ID WHERE v.RUN = 1"),
            "2");

  // A dry run gets its row and nothing else.
  RunResult dry = RunPeriod(db(), {"--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(JournalRows().back(),
            (std::vector<std::string>{"2", "run", "dry", "0", "0", "2", "2"}));
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM JLN WHERE RUN = 2"), "0");
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM JNV WHERE RUN = 2"), "0");
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "2");

  // `runs` lists them newest first, and filters by status.
  RunResult list = Tavir({"runs"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(std::regex_search(list.out, std::regex("\n +2  prueba [^\n]*\n +1  completada ")))
      << list.out;
  RunResult completed = Tavir({"runs", "--estado", "completada"});
  EXPECT_EQ(completed.out.find("prueba"), std::string::npos) << completed.out;
  EXPECT_EQ(Tavir({"runs", "--estado", "rara"}).status, 1);

  // `show` prints the record and totals; --lines-csv gives the run's export byte for byte.
  const std::string copy = db().dir() + "/shown.csv";
  RunResult show = Tavir({"show", "1", "--lines-csv", copy});
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("Corrida 1 (completada)"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("Novedades: 2  Valor: 1,200  Horas: 480.00"), std::string::npos)
      << show.out;
  EXPECT_NE(show.out.find("Empleados leídos: 2  procesados: 2  impresos: 2"), std::string::npos)
      << show.out;
  EXPECT_TRUE(
      std::regex_search(show.out, std::regex("\nInicio: \\d\\d\\.\\d\\d\\.20\\d\\d \\d\\d:")))
      << show.out;
  EXPECT_NE(show.out.find("Novedades aún en NVN: 2 de 2"), std::string::npos) << show.out;
  EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(r.lines_csv));
  EXPECT_EQ(Tavir({"show", "9"}).status, 1);
}

TEST_P(Journal, SecondRunIsRefusedNamingTheEarlierRunAndWritesNothing) {
  ASSERT_EQ(RunPeriod(db()).status, 0);
  const RowList first = NoveltyRows(db());
  // The earlier run named by its start, in the report's date style.
  const std::string started =
      DateTime(db().One("SELECT STARTED FROM JRN WHERE ID = 1"), ReportStyle());
  RunResult second = RunPeriod(db());
  EXPECT_EQ(second.status, 2) << second.err;
  EXPECT_NE(second.err.find("Corrida anterior: La corrida 1 del " + started +
                            " (período Q 1 2024/07/1, ventana del 01.06.2024 al 30.06.2024) ya "
                            "generó novedades para estos empleados y conceptos: 2 siguen en NVN y "
                            "0 ya se pagaron; use --reemplazar"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(second.out.find("Novedades:"), std::string::npos) << second.out;
  EXPECT_EQ(ReadLinesCsv(second.lines_csv).rows.size(), 0u);
  EXPECT_EQ(NoveltyRows(db()), first);
  // Its row says so, and nothing else of it stays.
  EXPECT_EQ(JournalRows().back(),
            (std::vector<std::string>{"2", "run", "cancelled", "0", "0", "0", "0"}));
  EXPECT_NE(db().One("SELECT MESSAGE FROM JRN WHERE ID = 2").find("La corrida 1"),
            std::string::npos);
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM JLN WHERE RUN = 2"), "0");
}

// --replace leaves exactly the novelties of one run; --again adds them again, as the procedure
// does.
TEST_P(Journal, ReplaceLeavesOneRunsNoveltiesAndAgainDoublesThem) {
  ASSERT_EQ(RunPeriod(db()).status, 0);
  const RowList once = NoveltyRows(db());
  ASSERT_EQ(once.size(), 2u);
  RunResult replaced = RunPeriod(db(), {"--replace"});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(replaced.out.find("Reemplaza la corrida 1: 2 de sus novedades retiradas de NVN, en la "
                              "misma transacción\n"),
            std::string::npos)
      << replaced.out;
  EXPECT_EQ(NoveltyRows(db()), once);
  EXPECT_EQ(JournalRows().back(),
            (std::vector<std::string>{"2", "run", "completed", "1", "2", "2", "2"}));
  RunResult show = Tavir({"show", "1"});
  EXPECT_NE(show.out.find("Reemplazada por la corrida 2"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("Novedades aún en NVN: 0 de 2"), std::string::npos) << show.out;

  RunResult again = RunPeriod(db(), {"--again"});
  ASSERT_EQ(again.status, 0) << again.err;
  RowList twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(NoveltyRows(db()), twice);
  EXPECT_EQ(RunPeriod(db(), {"--replace", "--again"}).status, 1);
}

// A run for other concepts (another concept grouping) or other employees (an employee grouping)
// of the same period is not held back; the same concept for the same employees is.
TEST_P(Journal, OtherConceptsOrEmployeesOfThePeriodGoOn) {
  ASSERT_EQ(RunPeriod(db()).status, 0);
  db().Exec(R"sql(
    UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT';
    INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES ('A1', 'Primero', 1);
    INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GRT', 'A1');
  )sql");
  db().Exec(ConceptParams("A1", {{"Frt:TpRtr", "DS"}}));
  RunResult other_concept = RunPeriod(db());
  ASSERT_EQ(other_concept.status, 0) << other_concept.err;
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN WHERE CONCEPTO = 'A1'"), "2");
  EXPECT_EQ(RunPeriod(db()).status, 2);

  // Back to R100, for a grouping of employees that holds only a new employee E3.
  db().Exec(R"sql(
    UPDATE PRT SET Cpt_Ret = 'R100', Agrup_CPT = '', AGRUPACION = 'SEDE', DATO = 'NORTE';
    INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, F_ANTIGUEDAD, F_CAMBIO)
      VALUES ('E3', 'Cano', 'Cris', 'Q', '1', '2020-01-01', '2024-06-16');
    INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES
      ('E3', '2023-01-01', 3000), ('E3', '2024-06-16', 3600);
    INSERT INTO OGR (AGRUPACION, DATO, EMPLEADO, OFICIO) VALUES ('SEDE', 'NORTE', 'E3', 'X');
  )sql");
  RunResult other_employees = RunPeriod(db());
  ASSERT_EQ(other_employees.status, 0) << other_employees.err;
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN WHERE CONCEPTO = 'R100'"), "3");
  // E1 joins the grouping: its R100 novelty of run 1 holds the run back.
  db().Exec(
      "INSERT INTO OGR (AGRUPACION, DATO, EMPLEADO, OFICIO) VALUES ('SEDE', 'NORTE', 'E1', 'Y')");
  // E1's R100 novelty of run 1 and E3's of run 4 hold the run back; the message names the latest.
  RunResult held = RunPeriod(db());
  EXPECT_EQ(held.status, 2);
  EXPECT_NE(held.err.find("La corrida 4 "), std::string::npos) << held.err;
  EXPECT_NE(held.err.find("1 siguen en NVN y 0 ya se pagaron; también las corridas 1 (en total "
                          "2 en NVN y 0 pagadas)"),
            std::string::npos)
      << held.err;
}

TEST_P(Journal, RevertTakesBackWhatIsLeftAndSaysWhatWasGone) {
  db().Exec(R"sql(
    INSERT INTO NVN (TIPO_NOM, CLASE_NOM, SECUENCIA, ANO, MES, PRD, EMPLEADO, CONCEPTO, VALOR)
      VALUES ('Q', '1', 7, '2024', '06', '2', 'OLD', 'R100', 5);
  )sql");
  ASSERT_EQ(RunPeriod(db()).status, 0);
  // A payroll consumed E1's novelty.
  db().Exec("DELETE FROM NVN WHERE EMPLEADO = 'E1'");
  // --prueba only says what the reversal would take back.
  RunResult trial = Tavir({"revert", "1", "--prueba"});
  ASSERT_EQ(trial.status, 0) << trial.err;
  EXPECT_NE(trial.out.find("La corrida 1 (período Q 1 2024/07/1, del "), std::string::npos)
      << trial.out;
  EXPECT_NE(trial.out.find(") tiene 1 de sus 2 novedades aún en NVN: valor 600, horas 240.00\n"
                           "Prueba: no se retiró nada"),
            std::string::npos)
      << trial.out;
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "2");
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM JRN"), "1");
  RunResult revert = Tavir({"revert", "1", "--usuario", "eva"});
  ASSERT_EQ(revert.status, 0) << revert.err;
  EXPECT_NE(revert.out.find(") tiene 1 de sus 2 novedades aún en NVN: valor 600, horas 240.00\n"),
            std::string::npos)
      << revert.out;
  EXPECT_NE(revert.out.find("Corrida 1 revertida (reversión 2): 1 novedades retiradas, 1 ya no "
                            "estaban (consumidas por una nómina)"),
            std::string::npos)
      << revert.out;
  EXPECT_EQ(NoveltyShort(db()), (RowList{{"OLD", "R100", "7", "5", "NULL", ""}}));
  EXPECT_EQ(JournalRows().back(),
            (std::vector<std::string>{"2", "revert", "completed", "1", "1", "1", "0"}));
  EXPECT_EQ(db().One("SELECT USER_NAME FROM JRN WHERE ID = 2"), "eva");
  // Once only; a run after the reversal is held back by E1's novelty, which a payroll paid, and
  // goes on when told to pay it again.
  RunResult twice = Tavir({"revert", "1"});
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.err.find("ya fue revertida (reversión 2)"), std::string::npos) << twice.err;
  RunResult after = RunPeriod(db());
  EXPECT_EQ(after.status, 2);
  EXPECT_NE(after.err.find("0 siguen en NVN y 1 ya se pagaron"), std::string::npos) << after.err;
  EXPECT_EQ(RunPeriod(db(), {"--again"}).status, 0);
  EXPECT_EQ(Tavir({"revert", "2"}).status, 2);
  // The reversal's value counts against NVN: negative in the list and in its record.
  RunResult list = Tavir({"runs"});
  EXPECT_TRUE(
      std::regex_search(list.out, std::regex("\n +2  reversión [^\n]* +1 +-600 +0  revierte 1\n")))
      << list.out;
  EXPECT_NE(Tavir({"show", "2"}).out.find("Novedades retiradas: 1  Valor: -600  Horas: -240.00"),
            std::string::npos);
}

// A journal whose links the database refuses to read is never a run with nothing left in NVN:
// show says it cannot tell, and a reversal stops before it records anything.
TEST_P(Journal, RefusedJournalReadIsNeverNothingLeft) {
  ASSERT_EQ(RunPeriod(db()).status, 0);
  db().BreakReadsOf("JNV");
  RunResult show = Tavir({"show", "1"});
  EXPECT_NE(show.out.find("No se puede leer qué queda de sus novedades en NVN: "),
            std::string::npos)
      << show.out;
  EXPECT_EQ(show.out.find("Novedades aún en NVN: 0"), std::string::npos) << show.out;
  for (const char* trial : {"--prueba", "--si"}) {
    SCOPED_TRACE(trial);
    RunResult revert = Tavir({"revert", "1", trial});
    EXPECT_EQ(revert.status, 1) << revert.err;
    EXPECT_NE(revert.err.find("No se pueden leer las novedades de la corrida 1 en NVN: "),
              std::string::npos)
        << revert.err;
    EXPECT_EQ(revert.out.find("revertida"), std::string::npos) << revert.out;
  }
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "2");
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM JRN"), "1");
}

// At a terminal, revert names what it takes back and asks; no (or no answer) changes nothing,
// yes reverts, and --si does not ask. The terminal is a real one: `script` runs the command on a
// pseudo-terminal and types the answer.
TEST_P(Journal, RevertAsksAtATerminal) {
  ASSERT_EQ(RunPeriod(db()).status, 0);
  auto at_terminal = [&](const std::string& args, const std::string& typed) {
    const std::string line =
        std::string("'") + TAVIR_BIN + "' revert 1 --db '" + db().uri() + "' " + args;
    return RunProgram({"script", "-qec", line, "/dev/null"}, typed, true);
  };
  if (!OnPath("script")) GTEST_SKIP() << "script (util-linux) is not installed";
  for (const char* no : {"n\n", "\n", ""}) {
    ProcessResult kept = at_terminal("", no);
    EXPECT_EQ(kept.exit_status, 2) << kept.output;
    EXPECT_NE(kept.output.find("¿Revertir la corrida 1 y retirar esas novedades de NVN? (s/N)"),
              std::string::npos)
        << kept.output;
    EXPECT_NE(kept.output.find("No se revirtió la corrida 1: nada cambió"), std::string::npos)
        << kept.output;
    EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "2");
  }
  ProcessResult yes = at_terminal("", "s\n");
  EXPECT_EQ(yes.exit_status, 0) << yes.output;
  EXPECT_NE(yes.output.find("Corrida 1 revertida (reversión 2): 2 novedades retiradas"),
            std::string::npos)
      << yes.output;
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "0");
  // A new run, reverted with --si: no question at the terminal.
  ASSERT_EQ(RunPeriod(db()).status, 0);
  const std::string line =
      std::string("'") + TAVIR_BIN + "' revert 3 --si --db '" + db().uri() + "'";
  ProcessResult quiet = RunProgram({"script", "-qec", line, "/dev/null"}, "", true);
  EXPECT_EQ(quiet.exit_status, 0) << quiet.output;
  EXPECT_EQ(quiet.output.find("¿Revertir"), std::string::npos) << quiet.output;
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "0");
}

// `runs` shows whole periods and users, however long their codes: each column is as wide as its
// widest cell.
TEST_P(Journal, RunsShowWholePeriods) {
  db().Exec(R"sql(
    UPDATE TNM SET TIPO_NOM = 'MENS';
    UPDATE NOM SET TIPO_NOM = 'MENS', CLASE_NOM = '01';
    UPDATE PRT SET TIPO_NOM = 'MENS', CLASE_NOM = '01';
    UPDATE CPR SET TIPO_NOM = 'MENS', CLASE_NOM = '01';
    UPDATE EMP SET TIPO_NOM = 'MENS', CLASE_NOM = '01';
  )sql");
  RunResult r = RunPeriod(db(), {}, {"MENS", "01", "2024", "07", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  RunResult list = Tavir({"runs"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("  completada  MENS 01 2024/07/1  "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("  Período            Inicio"), std::string::npos) << list.out;
}

// The reprint draws the pages of the first print from the journal, with NVN emptied meanwhile:
// the same page texts but for the time of printing.
// A journal row removed by hand leaves its lines and records behind; on SQLite the next run gets
// its number, and starts with nothing of the removed run's.
TEST_P(Journal, ANumberGivenAgainStartsClean) {
  ASSERT_EQ(RunPeriod(db()).status, 0);
  ASSERT_EQ(Tavir({"revert", "1"}).status, 0);
  db().Exec("DELETE FROM JRN");
  RunResult again = RunPeriod(db());
  ASSERT_EQ(again.status, 0) << again.err;
  const std::string id = db().One("SELECT MAX(ID) FROM JRN");
  EXPECT_EQ(db().One("SELECT SUM(ROW_COUNT) FROM JNR WHERE RUN = " + id), "2");
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM JNR WHERE SOURCE_RUN = " + id), "0");
  EXPECT_EQ(db().One("SELECT SUM(LINE_COUNT) FROM JLN WHERE RUN = " + id), "2");
  RunResult shown = Tavir({"show", id});
  EXPECT_NE(shown.out.find("Novedades aún en NVN: 2 de 2"), std::string::npos) << shown.out;
}

TEST_P(Journal, ReprintGivesTheFirstPrintsPages) {
  const std::string first = db().dir() + "/first.pdf", again = db().dir() + "/again.pdf";
  RunResult r = Tavir({"run", "--tipo", "Q", "--clase", "1", "--ano", "2024", "--mes", "07",
                       "--prd", "1", "--device", "disk=" + first, "--print", "--landscape",
                       "--quiet", "--preview-dir", db().dir() + "/first-preview"});
  ASSERT_EQ(r.status, 0) << r.err;
  db().Exec("DELETE FROM NVN");
  RunResult re = Tavir({"reprint", "1", "--device", "disk=" + again, "--print", "--preview-dir",
                        db().dir() + "/re-preview"});
  ASSERT_EQ(re.status, 0) << re.err;
  EXPECT_NE(re.out.find("Reporte escrito en " + again + " (1 página)"), std::string::npos)
      << re.out;
  EXPECT_NE(re.out.find("Reporte de la corrida 1 hecho otra vez desde el diario: 2 líneas"),
            std::string::npos)
      << re.out;
  std::vector<std::string> a = PdfPages(first), b = PdfPages(again);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  const std::regex clock("(Fecha|Hora) :[^\n]*");
  for (std::size_t p = 0; p < a.size(); ++p) {
    EXPECT_NE(a[p].find("Total General"), std::string::npos);
    EXPECT_EQ(std::regex_replace(a[p], clock, "$1"), std::regex_replace(b[p], clock, "$1"))
        << "page " << p + 1;
  }
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "0");
  // A file named on the command line is written without --imprimir; --no-imprimir holds it back.
  const std::string copy = db().dir() + "/copia.pdf", held = db().dir() + "/held.pdf";
  RunResult to_disk = Tavir({"reprint", "1", "--destino", "disco=" + copy, "--carpeta-vista",
                             db().dir() + "/copy-preview"});
  ASSERT_EQ(to_disk.status, 0) << to_disk.err;
  EXPECT_EQ(PdfPages(copy).size(), a.size());
  RunResult not_to_disk = Tavir({"reprint", "1", "--destino", "disco=" + held, "--no-imprimir",
                                 "--carpeta-vista", db().dir() + "/held-preview"});
  ASSERT_EQ(not_to_disk.status, 0) << not_to_disk.err;
  EXPECT_FALSE(std::filesystem::exists(held));
  EXPECT_NE(not_to_disk.out.find("El archivo " + held + " no se escribió"), std::string::npos)
      << not_to_disk.out;
  // A run without a report cannot be reprinted.
  ASSERT_EQ(RunPeriod(db(), {"--dry-run"}).status, 0);
  EXPECT_EQ(Tavir({"reprint", "2", "--device", "disk=" + again}).status, 2);
}

// After a salary correction of E2, diff names exactly E2's line with its amounts.
TEST_P(Journal, DiffAfterASalaryCorrectionNamesTheChangedLine) {
  ASSERT_EQ(RunPeriod(db()).status, 0);
  db().Exec("UPDATE HSL SET SALARIO = 3900 WHERE Empleado = 'E2' AND SALARIO = 3600");
  RunResult now = Tavir({"diff", "1", "--dry-run"});
  ASSERT_EQ(now.status, 0) << now.err;
  EXPECT_EQ(now.out,
            "E2 Bravo Beto  R100 Retroactivo Salario: cambia Salario hora actual 15 -> 16.25, "
            "Total 600 -> 900, Reajuste 600 -> 900\n"
            "Líneas: corrida 1 2, ahora 2; nuevas 0, retiradas 0, cambiadas 1, iguales 1\n"
            "Total reajuste: corrida 1 1,200, ahora 1,500, diferencia 300\n");
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM JRN"), "1");

  // The corrected run replaces the first one; the two runs compare the same, as CSV too.
  ASSERT_EQ(RunPeriod(db(), {"--replace"}).status, 0);
  const std::string csv = db().dir() + "/diff.csv";
  RunResult runs = Tavir({"diff", "1", "2", "--csv", csv});
  ASSERT_EQ(runs.status, 0) << runs.err;
  CsvTable table = ReadLinesCsv(csv);
  ASSERT_EQ(table.rows.size(), 1u);
  auto row = table.Records()[0];
  EXPECT_EQ(row["CAMBIO"], "cambiada");
  EXPECT_EQ(row["EMPLEADO"], "E2");
  EXPECT_EQ(row["VLRRETCPT_ANTES"], "600");
  EXPECT_EQ(row["VLRRETCPT_DESPUES"], "900");
  EXPECT_EQ(row["VLRPGDCPT_DESPUES"], "0");
  EXPECT_EQ(Tavir({"diff", "1"}).status, 1);
}

// A stopped run keeps its row with its status and message, and nothing else of it: no lines,
// no novelties. E2's salary history cannot be read.
TEST_P(Journal, StoppedRunKeepsItsRowOnly) {
  db().BreakSalaryHistoryOf("E2");
  db().Exec("UPDATE EMP SET APELLIDO = 'Zeta' WHERE EMPLEADO = 'E2'");
  RunResult r = RunPeriod(db());
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(JournalRows(), (RowList{{"1", "run", "stopped", "0", "0", "0", "0"}}));
  EXPECT_NE(db().One("SELECT MESSAGE FROM JRN"), "");
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM JLN"), "0");
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM JNV"), "0");
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "0");
}

// A block of printed lines the database refuses stops the run with nothing posted, whether the
// block is written when it fills or with the rows of its block of employees: 300 employees print
// more lines than one block holds.
TEST_P(Journal, RefusedBlockOfLinesStopsTheRunWithNothingPosted) {
  std::string more;
  for (int e = 3; e <= 300; ++e) {
    const std::string code = "'E" + std::to_string(e) + "'";
    more +=
        "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, F_ANTIGUEDAD,"
        " F_CAMBIO) VALUES (" +
        code +
        ", 'Cruz', 'Ciro', 'Q', '1', '2020-01-01', '2024-06-16');"
        "INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES (" +
        code + ", '2023-01-01', 3000), (" + code + ", '2024-06-16', 3600);";
  }
  db().Exec(more);
  db().RefuseInserts("JLN", "TRUE", "bloque rechazado");
  for (const char* block : {"1", "1000"}) {
    SCOPED_TRACE(block);
    RunResult r = RunPeriod(db(), {"--read-block", block});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("bloque rechazado"), std::string::npos) << r.err;
    EXPECT_EQ(db().One("SELECT COUNT(*) FROM NVN"), "0");
    EXPECT_EQ(db().One("SELECT COUNT(*) FROM JLN"), "0");
  }
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM JRN WHERE STATUS = 'stopped'"), "2");
}

TAVIR_E2E_BACKENDS(Journal);

}  // namespace
}  // namespace tavir::testing
