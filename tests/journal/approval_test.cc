// Approval before posting, on both backends, through the real `tavir` run as two machine logins:
// root and nobody (the tests run as root; elsewhere they skip, and under CI they fail). With
// approval in force a run ends pending: its novelties wait in the journal, not in NVN, its
// report says so on every page, and the period's hold counts it. Another person with the
// aprobador role approves it (NVN then holds exactly its novelties) or rejects it with a reason
// (NVN untouched); nobody decides on their own run; a consulta account cannot run; a reversal
// needs the aprobador role and a reason; the audit trail has the whole story, row by row.
#include "journal/approval.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "access/accounts.h"
#include "access/settings.h"
#include "support/e2e.h"
#include "support/pdf_text.h"
#include "support/servers.h"

namespace tavir::testing {
namespace {

// E2 like E1, and the period after July's first in the calendar (its window overlaps July's).
const char kMore[] = R"sql(
INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, F_ANTIGUEDAD, F_CAMBIO) VALUES
  ('E2', 'Bravo', 'Beto', 'Q', '1', '2020-01-01', '2024-06-16');
INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES
  ('E2', '2023-01-01', 3000), ('E2', '2024-06-16', 3600);
INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PRD, F_INICIO, F_FIN, CODNOV) VALUES
  ('Q', '1', '2024', '07', '2', '2024-07-16', '2024-07-31', 'C4');
)sql";

const std::vector<std::string> kJuly = {"Q", "1", "2024", "07", "1"};
const std::vector<std::string> kJulySecond = {"Q", "1", "2024", "07", "2"};
const Actor kJefa{"jefa", "10.0.0.5"};

class Approval : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (IsSkipped()) return;
    TAVIR_NEED_SERVER(geteuid() == 0 && getpwnam("nobody") != nullptr,
                      "root and the login nobody, to act as two people");
    db().Exec(kBasePayroll);
    db().Exec(kMore);
    db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
    Account("jefa", Role::kAdministrador);
    Account("root", Role::kAprobador);
    Account("nobody", Role::kAprobador);
    ASSERT_TRUE(SetApproval(db().db(), kJefa, true).ok());
    // nobody writes its reports there too.
    std::filesystem::permissions(db().dir(), std::filesystem::perms::all);
    if (GetParam() == "sqlite") ShareTheFile();
  }
  void Account(const std::string& name, Role role) {
    ASSERT_TRUE(
        AddAccount(db().db(), kJefa, {name, "", role, "clave-de-" + name + "-1"}, LeastHashCost())
            .ok());
  }
  // nobody may write the SQLite file and its companions (SQLite and the lock file give new
  // companions the file's owner).
  void ShareTheFile() {
    namespace fs = std::filesystem;
    const passwd* nobody = getpwnam("nobody");
    for (const auto& entry : fs::directory_iterator(db().dir())) {
      if (entry.path().filename().string().rfind("payroll.db", 0) == 0) {
        ASSERT_EQ(chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      }
    }
  }
  RunResult Run(const std::vector<std::string>& period, std::vector<std::string> extra = {}) {
    return RunPeriod(db(), extra, period);
  }
  RunResult AsRoot(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--db", db().uri()});
    return RunTavir(args);
  }
  RunResult AsNobody(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--db", db().uri()});
    return RunTavir(args, true);
  }
  std::string Count(const std::string& table) { return db().One("SELECT COUNT(*) FROM " + table); }
  RowList Pending(const std::string& run) {
    return db().Rows(
        "SELECT EMPLEADO, CONCEPTO, SECUENCIA, VALOR, HORAS, OPERACION, TIPO_NOM, CLASE_NOM, ANO, "
        "MES, PRD, CODPRT, CODCPR, FECHA1, FECHA2, ANO_ACU, MES_ACU, PER_ACU FROM JPN WHERE RUN "
        "= " +
        run + " ORDER BY ID");
  }
  RowList Journal() {
    return db().Rows(
        "SELECT ID, ACTION, STATUS, PREPARED_BY, DECIDED_BY, REASON, REF_RUN FROM JRN ORDER BY ID");
  }
};

TEST_P(Approval, ARunWaitsAndAnotherPersonsApprovalPostsExactlyItsNovelties) {
  RunResult run = Run(kJuly);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string pdf = run.preview_dir + "/Novedades de Retroactividad.pdf";
  EXPECT_NE(run.out.find("Novedades pendientes de aprobación: 2"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("La corrida 1 queda pendiente de aprobación"), std::string::npos);
  EXPECT_EQ(Count("NVN"), "0");
  const RowList pending = Pending("1");
  ASSERT_EQ(pending.size(), 2u);
  const std::vector<std::string> pages = PdfPages(pdf);
  ASSERT_FALSE(pages.empty());
  for (const std::string& page : pages) {
    EXPECT_EQ(Occurrences(page, "PENDIENTE DE APROBACIÓN"), 1) << page;
  }
  EXPECT_EQ(Journal(), (RowList{{"1", "run", "pending", "root", "", "", "0"}}));
  // What approving it would do, read without writing: its two novelties, replacing nothing.
  ApprovalPreview preview;
  ASSERT_TRUE(PreviewApproval(db().db(), 1, preview).ok());
  EXPECT_EQ(preview.posts.count, 2);
  EXPECT_EQ(preview.posts.value, std::stod(db().One("SELECT SUM(VALOR) FROM JPN WHERE RUN = 1")));
  EXPECT_TRUE(preview.replaces.empty());
  EXPECT_EQ(preview.held_back, "");
  EXPECT_EQ(Count("NVN"), "0");

  // The one who prepared it cannot decide on it, whatever their role.
  RunResult own = AsRoot({"aprobar", "1"});
  EXPECT_EQ(own.status, 2);
  EXPECT_NE(own.err.find("La corrida 1 la preparó root: nadie aprueba ni rechaza su propia "
                         "corrida"),
            std::string::npos)
      << own.err;
  EXPECT_EQ(AsRoot({"rechazar", "1", "--motivo", "me arrepentí"}).status, 2);
  EXPECT_EQ(Count("NVN"), "0");

  RunResult approved = AsNobody({"aprobar", "1"});
  ASSERT_EQ(approved.status, 0) << approved.err;
  EXPECT_EQ(approved.out, "Corrida 1 aprobada por nobody: 2 novedades en NVN\n");
  EXPECT_EQ(NoveltyRows(db()), pending);
  EXPECT_EQ(Count("JPN"), "0");
  EXPECT_EQ(Journal(), (RowList{{"1", "run", "completed", "root", "nobody", "", "0"}}));
  // Linked as a run's own: show counts them in NVN, and a second approval is refused.
  RunResult show = AsRoot({"show", "1"});
  EXPECT_NE(show.out.find("Novedades aún en NVN: 2 de 2"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("Aprobada por: nobody"), std::string::npos) << show.out;
  EXPECT_EQ(AsNobody({"aprobar", "1"}).status, 2);
  // Approved, its report prints again without the mark.
  const std::string copy = db().dir() + "/copia.pdf";
  ASSERT_EQ(AsRoot({"reprint", "1", "--destino", "disco=" + copy}).status, 0);
  for (const std::string& page : PdfPages(copy)) {
    EXPECT_EQ(Occurrences(page, "PENDIENTE"), 0);
  }
  // The period's novelties are posted: another run of it is held back as always.
  RunResult again = Run(kJuly);
  EXPECT_EQ(again.status, 2) << again.err;
  EXPECT_NE(again.err.find("La corrida 1 del"), std::string::npos) << again.err;
}

TEST_P(Approval, ARejectedRunLeavesNvnUntouched) {
  db().Exec(
      "INSERT INTO NVN (TIPO_NOM, CLASE_NOM, EMPLEADO, CONCEPTO, VALOR) VALUES "
      "('Q', '1', 'E9', 'X1', 5)");
  const RowList before = NoveltyRows(db());
  ASSERT_EQ(Run(kJuly).status, 0);
  EXPECT_EQ(NoveltyRows(db()), before);
  RunResult no_reason = AsNobody({"rechazar", "1"});
  EXPECT_EQ(no_reason.status, 1);  // --motivo is required
  RunResult rejected = AsNobody({"rechazar", "1", "--motivo", "falta el aumento de E2"});
  ASSERT_EQ(rejected.status, 0) << rejected.err;
  EXPECT_EQ(NoveltyRows(db()), before);
  EXPECT_EQ(Count("JPN"), "0");
  EXPECT_EQ(Journal(),
            (RowList{{"1", "run", "rejected", "root", "nobody", "falta el aumento de E2", "0"}}));
  EXPECT_EQ(AsNobody({"aprobar", "1"}).status, 2);
  RunResult runs = AsRoot({"runs"});
  EXPECT_NE(runs.out.find("rechazada por nobody: falta el aumento de E2"), std::string::npos)
      << runs.out;
  // A rejected run holds nothing back: the period runs again.
  RunResult again = Run(kJuly);
  EXPECT_EQ(again.status, 0) << again.err;
}

// The hold counts a pending run, and an approval asks it again with what the run posts.
TEST_P(Approval, APendingRunHoldsThePeriodAndApprovalChecksTheHoldAgain) {
  ASSERT_EQ(Run(kJuly).status, 0);
  RunResult held = Run(kJulySecond);  // its window overlaps July's first
  EXPECT_EQ(held.status, 2);
  EXPECT_NE(held.err.find("La corrida 1 del"), std::string::npos) << held.err;
  EXPECT_NE(held.err.find("espera aprobación con 2 novedades para estos empleados y conceptos"),
            std::string::npos)
      << held.err;
  EXPECT_EQ(Run(kJulySecond, {"--replace"}).status, 2);  // a pending run is not replaced
  // With approval switched off, a run told to pay again completes meanwhile ...
  ASSERT_TRUE(SetApproval(db().db(), kJefa, false).ok());
  ASSERT_EQ(Run(kJulySecond, {"--again"}).status, 0);
  ASSERT_EQ(Count("NVN"), "2");
  // ... and approving run 1 would pay the same employees and concepts twice: refused.
  RunResult approve = AsNobody({"aprobar", "1"});
  EXPECT_EQ(approve.status, 2);
  EXPECT_NE(approve.err.find("La corrida 1 no se puede aprobar: La corrida 4 del"),
            std::string::npos)
      << approve.err;
  EXPECT_EQ(Count("NVN"), "2");
  EXPECT_EQ(Pending("1").size(), 2u);
  // Its preview says the same before anyone tries.
  ApprovalPreview preview;
  ASSERT_TRUE(PreviewApproval(db().db(), 1, preview).ok());
  EXPECT_EQ(preview.held_back.rfind("La corrida 1 no se puede aprobar: La corrida 4 del", 0), 0u)
      << preview.held_back;
  EXPECT_TRUE(preview.replaces.empty());
  // A run that is not pending has nothing to preview.
  EXPECT_FALSE(PreviewApproval(db().db(), 4, preview).ok());
}

// A pending run made to replace an earlier one takes those novelties back when it is approved,
// not before.
TEST_P(Approval, AReplacingRunReplacesWhenApproved) {
  ASSERT_TRUE(SetApproval(db().db(), kJefa, false).ok());
  ASSERT_EQ(Run(kJuly).status, 0);
  const RowList first = NoveltyRows(db());
  ASSERT_TRUE(SetApproval(db().db(), kJefa, true).ok());
  ASSERT_EQ(Run(kJulySecond, {"--replace"}).status, 0);
  EXPECT_EQ(NoveltyRows(db()), first);
  const RowList second = Pending("2");
  // Before the decision, what it would replace: run 1, both of its novelties; nothing moves.
  ApprovalPreview preview;
  ASSERT_TRUE(PreviewApproval(db().db(), 2, preview).ok());
  EXPECT_EQ(preview.posts.count, 2);
  ASSERT_EQ(preview.replaces.size(), 1u);
  EXPECT_EQ(preview.replaces[0].id, 1);
  EXPECT_EQ(preview.replaces[0].held, 2);
  EXPECT_EQ(preview.held_back, "");
  EXPECT_EQ(NoveltyRows(db()), first);
  {
    // A confirmation that named other novelties to take back than those that would go is
    // refused, and nothing moves (the page sends what its confirmation named).
    Status opened;
    std::unique_ptr<Database> own = OpenDatabase(db().uri(), false, opened);
    ASSERT_TRUE(own) << opened.text;
    StatusOr<std::optional<tavir::Account>> nobody = FindAccount(*own, "nobody");
    ASSERT_TRUE(nobody.ok() && nobody->has_value());
    ApprovalResult stale;
    const Status e = ApproveRun(*own, 2, **nobody, "10.0.0.9", stale, 1);
    EXPECT_NE(e.text.find("retiraría de NVN cambió desde la confirmación (2 novedades, no 1)"),
              std::string::npos)
        << e.text;
    EXPECT_EQ(NoveltyRows(db()), first);
    EXPECT_EQ(Pending("2"), second);
    EXPECT_EQ(db().One("SELECT STATUS FROM JRN WHERE ID = 2"), "pending");
  }
  RunResult approved = AsNobody({"aprobar", "2"});
  ASSERT_EQ(approved.status, 0) << approved.err;
  EXPECT_NE(approved.out.find("reemplaza la corrida 1 (2 de sus novedades retiradas"),
            std::string::npos)
      << approved.out;
  EXPECT_EQ(NoveltyRows(db()), second);
  EXPECT_EQ(db().One("SELECT REF_RUN || ' ' || GONE FROM JRN WHERE ID = 2"), "1 2");
}

TEST_P(Approval, RightsOfTheCommandLine) {
  // A consulta account cannot run, a dry run included; nor approve.
  ASSERT_TRUE(ChangeRole(db().db(), kJefa, "nobody", Role::kConsulta).ok());
  const std::vector<std::string> period = {
      "run",      "--tipo",        "Q",          "--clase",         "1",   "--ano",
      "2024",     "--mes",         "07",         "--prd",           "1",   "--destino",
      "pantalla", "--no-imprimir", "--silencio", "--carpeta-vista", "/tmp"};
  RunResult consulta = AsNobody(period);
  EXPECT_EQ(consulta.status, 1);
  EXPECT_NE(consulta.err.find("El rol consulta no permite correr un período (cuenta nobody)"),
            std::string::npos)
      << consulta.err;
  std::vector<std::string> dry = period;
  dry.push_back("--prueba");
  EXPECT_EQ(AsNobody(dry).status, 1);
  EXPECT_EQ(Count("JRN"), "0");
  // A login without an account neither; an administrator does not run either.
  ASSERT_TRUE(SetAccountActive(db().db(), kJefa, "root", false).ok());
  RunResult inactive = Run(kJuly);
  EXPECT_EQ(inactive.status, 1);
  EXPECT_NE(inactive.err.find("La cuenta de TAVIR root está desactivada"), std::string::npos);
  // People and settings are an administrator's: nobody (consulta) may not; root, the machine's
  // superuser, may (whoever holds the file can replace a lost administrator).
  RunResult settings = AsNobody({"ajustes", "--exigir-aprobacion", "no"});
  EXPECT_EQ(settings.status, 2);
  EXPECT_NE(settings.err.find("El rol consulta no permite cambiar los ajustes"), std::string::npos)
      << settings.err;
  EXPECT_EQ(AsNobody({"usuarios", "listar"}).status, 2);
  RunResult listed = AsRoot({"usuarios", "listar"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("nobody  "), std::string::npos) << listed.out;
  EXPECT_EQ(AsRoot({"ajustes"}).out,
            "Aprobación exigida en " + db().db().DisplayName() +
                ": sí (cada corrida queda pendiente hasta que otra persona con el rol aprobador "
                "la apruebe)\n");
}

TEST_P(Approval, ARevertNeedsAnApproverAndAReason) {
  ASSERT_EQ(Run(kJuly).status, 0);
  ASSERT_EQ(AsNobody({"aprobar", "1"}).status, 0);
  RunResult no_reason = AsRoot({"revert", "1", "--si"});
  EXPECT_EQ(no_reason.status, 1);
  EXPECT_NE(no_reason.err.find("necesita un motivo: --motivo"), std::string::npos);
  ASSERT_TRUE(ChangeRole(db().db(), kJefa, "nobody", Role::kPreparador).ok());
  RunResult preparer = AsNobody({"revert", "1", "--si", "--motivo", "error"});
  EXPECT_EQ(preparer.status, 2);
  EXPECT_NE(preparer.err.find("El rol preparador no permite revertir corridas"), std::string::npos)
      << preparer.err;
  RunResult reverted = AsRoot({"revert", "1", "--si", "--motivo", "salario mal cargado"});
  ASSERT_EQ(reverted.status, 0) << reverted.err;
  EXPECT_EQ(Count("NVN"), "0");
  EXPECT_EQ(db().Rows("SELECT ACTION, PREPARED_BY, REASON, REF_RUN FROM JRN WHERE ID = 2"),
            (RowList{{"revert", "root", "salario mal cargado", "1"}}));
}

// The trail of a whole story, row by row.
TEST_P(Approval, TheAuditTrailTellsTheStory) {
  ASSERT_EQ(Run(kJuly).status, 0);  // run 1, pending
  ASSERT_EQ(AsNobody({"rechazar", "1", "--motivo", "revisar E2"}).status, 0);
  ASSERT_EQ(Run(kJuly).status, 0);                // run 2, pending
  ASSERT_EQ(AsRoot({"aprobar", "2"}).status, 2);  // own run: refused
  ASSERT_EQ(AsNobody({"aprobar", "2"}).status, 0);
  ASSERT_EQ(AsNobody({"reprint", "2", "--destino", "disco=" + db().dir() + "/r.pdf"}).status, 0);
  ASSERT_EQ(AsRoot({"revert", "2", "--si", "--motivo", "duplicada"}).status, 0);
  const std::string host = CommandOutput("hostname | tr -d '\\n'");
  EXPECT_EQ(
      db().Rows("SELECT PERSON, ACTION, ORIGIN, RUN, SUBJECT, DETAIL FROM TAVIR_AUDIT "
                "ORDER BY ID"),
      (RowList{
          {"jefa", "cuenta-agregada", "10.0.0.5", "0", "jefa", "rol administrador"},
          {"jefa", "cuenta-agregada", "10.0.0.5", "0", "root", "rol aprobador"},
          {"jefa", "cuenta-agregada", "10.0.0.5", "0", "nobody", "rol aprobador"},
          {"jefa", "ajuste-cambiado", "10.0.0.5", "0", "aprobacion", "aprobación exigida"},
          {"root", "corrida", "root@" + host, "1", "", "pendiente Q 1 2024/07/1"},
          {"nobody", "rechazo", "nobody@" + host, "1", "", "revisar E2"},
          {"root", "corrida", "root@" + host, "2", "", "pendiente Q 1 2024/07/1"},
          {"nobody", "aprobacion", "nobody@" + host, "2", "", "2 novedades a NVN"},
          {"nobody", "reimpresion", "nobody@" + host, "2", "", "disco=" + db().dir() + "/r.pdf"},
          {"root", "reversion", "root@" + host, "2", "", "reversión 3: duplicada"},
      }));
  RunResult audit = AsRoot({"auditoria", "--persona", "nobody", "--accion", "aprobacion"});
  EXPECT_EQ(audit.status, 0);
  EXPECT_NE(audit.out.find("nobody   aprobacion"), std::string::npos) << audit.out;
  const std::string csv = db().dir() + "/auditoria.csv";
  ASSERT_EQ(AsRoot({"auditoria", "--corrida", "2", "--csv", csv}).status, 0);
  const CsvTable table = ReadLinesCsv(csv);
  EXPECT_EQ(table.header, (std::vector<std::string>{"N", "FECHA", "PERSONA", "ACCION", "ORIGEN",
                                                    "CORRIDA", "SOBRE", "DETALLE"}));
  ASSERT_EQ(table.rows.size(), 4u) << ReadWholeFile(csv);
  EXPECT_EQ(table.rows[1][3], "aprobacion");
}

TAVIR_E2E_BACKENDS(Approval);

// On the demo's payroll of several pages: every page of a pending run's report has the mark,
// the preview's first.
TEST(ApprovalDemo, EveryPageOfAPendingReportIsMarked) {
  ScratchDir dir;
  const std::string folder = dir.File("demo");
  ASSERT_EQ(RunTavir({"demo", "--carpeta", folder}).status, 0);
  const std::string db = folder + "/tavir-demo.db";
  ASSERT_EQ(RunTavirWithInput({"usuarios", "agregar", "jefa", "--rol", "administrador", "--db", db},
                              "clave-de-jefa-1\n")
                .status,
            0);
  ASSERT_EQ(RunTavir({"ajustes", "--db", db, "--exigir-aprobacion", "sí"}).status, 0);
  RunResult inactive = RunTavir({"run", "--db", db, "--tipo", "01", "--clase", "01", "--año",
                                 "2024", "--mes", "07", "--prd", "01", "--reemplazar", "--destino",
                                 "pantalla", "--no-imprimir", "--silencio"});
  EXPECT_EQ(inactive.status, 1);  // root is no preparer yet
  ASSERT_EQ(RunTavirWithInput({"usuarios", "agregar", "root", "--rol", "preparador", "--db", db},
                              "clave-de-root-1\n")
                .status,
            0);
  const std::string preview = dir.File("vista");
  const std::string pdf = dir.File("pendiente.pdf");
  RunResult run = RunTavir({"run", "--db", db, "--tipo", "01", "--clase", "01", "--año", "2024",
                            "--mes", "07", "--prd", "01", "--reemplazar", "--destino",
                            "disco=" + pdf, "--silencio", "--carpeta-vista", preview});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> pages = PdfPages(pdf);
  ASSERT_GT(pages.size(), 10u);
  for (const std::string& page : pages) {
    EXPECT_EQ(Occurrences(page, "PENDIENTE DE APROBACIÓN"), 1);
  }
  // The demo's own run 1 is still what NVN holds: 550 novelties.
  RunResult show = RunTavir({"show", "1", "--db", db});
  EXPECT_NE(show.out.find("Novedades aún en NVN: 550 de 550"), std::string::npos) << show.out;
  RunResult pending = RunTavir({"show", "2", "--db", db});
  EXPECT_NE(pending.out.find("Pendiente de aprobación: 550 novedades esperan en el diario"),
            std::string::npos)
      << pending.out;
}

}  // namespace
}  // namespace tavir::testing
