// `tavir usuarios`, `ajustes` and `auditoria` at the command line: no account and no password
// exist until a person makes the first administrator; a password comes from standard input or
// the terminal, never from the command line; with --ingreso pam accounts have none; the login
// without an administrator account manages nobody, but may change its own password.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "support/e2e.h"
#include "support/pdf_text.h"
#include "support/servers.h"

namespace tavir::testing {
namespace {

// Drives the program through its arguments and standard input, then reads the same database
// directly to see what was really stored. GoogleTest builds a new fixture for each test, so each
// one has its own db_.
class AccountsCommand : public ::testing::Test {
 protected:
  RunResult Tavir(std::vector<std::string> args, const std::string& input = "",
                  bool as_nobody = false) {
    // The option goes in after the command word: {"usuarios", "listar"} becomes usuarios --db, the
    // database, listar. args needs at least that first word, since begin() + 1 is not valid on an
    // empty vector.
    args.insert(args.begin() + 1, {"--db", db_.uri()});
    return RunTavirWithInput(args, input, as_nobody);
  }
  E2eDb db_{"sqlite"};
};

TEST_F(AccountsCommand, NoAccountUntilThePersonMakesTheFirstAdministrator) {
  RunResult none = Tavir({"usuarios", "listar"});
  // An empty list is an answer and not an error, hence status 0.
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out.rfind("No hay cuentas de TAVIR", 0), 0u) << none.out;
  RunResult not_admin =
      Tavir({"usuarios", "agregar", "ana", "--rol", "preparador"}, "clave-de-ana-12\n");
  // Throughout these tests, status 2 goes with a request that the account rules or the person's
  // rights refuse, and status 1 with a command that is incomplete or wrongly written.
  EXPECT_EQ(not_admin.status, 2);
  EXPECT_NE(not_admin.err.find("La primera cuenta debe ser de administrador"), std::string::npos);
  // The input is empty here, which counts as a missing password (status 1), not as one that is too
  // short (status 2, the next case).
  RunResult no_password = Tavir({"usuarios", "agregar", "jefa", "--rol", "administrador"});
  EXPECT_EQ(no_password.status, 1);
  EXPECT_NE(no_password.err.find("Falta la clave de la cuenta jefa"), std::string::npos);
  RunResult short_one = Tavir({"usuarios", "agregar", "jefa", "--rol", "administrador"}, "corta\n");
  EXPECT_EQ(short_one.status, 2);
  EXPECT_NE(short_one.err.find("al menos 10 caracteres"), std::string::npos);
  EXPECT_EQ(db_.One("SELECT COUNT(*) FROM TAVIR_ACCOUNTS"), "0");
  // The password has no option: on a command line every user's process list would show it.
  RunResult on_line =
      Tavir({"usuarios", "agregar", "jefa", "--rol", "administrador", "--clave", "x"});
  EXPECT_EQ(on_line.status, 1);

  RunResult made = Tavir({"usuarios", "agregar", "jefa", "--rol", "administrador",
                          "--nombre-completo", "Jimena Fajardo"},
                         "Clave-De-Jefa-2027\n");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "Cuenta jefa agregada con el rol administrador\n");
  const std::string hash = db_.One("SELECT HASH FROM TAVIR_ACCOUNTS");
  // Pins the cost that the command itself uses, which argon2 writes into the hash: 65536 KiB of
  // memory, 2 passes, 1 lane. A change of that cost has to be made here too.
  EXPECT_EQ(hash.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << hash;
  EXPECT_EQ(CommandOutput("cat '" + db_.uri() + "'*").find("Clave-De-Jefa"), std::string::npos);
  // Where people sign in through PAM, accounts have no password of their own.
  RunResult pam = Tavir({"usuarios", "agregar", "luis", "--rol", "aprobador", "--ingreso", "pam"});
  ASSERT_EQ(pam.status, 0) << pam.err;
  EXPECT_EQ(db_.One("SELECT HASH FROM TAVIR_ACCOUNTS WHERE NAME = 'luis'"), "");
  RunResult listed = Tavir({"usuarios", "listar"});
  // The padding is part of the expected text. The role starts 24 characters into the row: 8 for
  // the name, then 16 for the full name, which is 14 characters long for jefa plus 2 blanks.
  EXPECT_NE(listed.out.find("jefa    Jimena Fajardo  administrador  activa  propia"),
            std::string::npos)
      << listed.out;
  // luis has no full name, so those 16 places stay blank; his HASH is empty, and the last column
  // says PAM where jefa's says propia.
  EXPECT_NE(listed.out.find("luis                    aprobador      activa  PAM"),
            std::string::npos)
      << listed.out;
  // The password is long enough, so the unknown role "jefe" is what stops this one.
  EXPECT_EQ(Tavir({"usuarios", "agregar", "eva", "--rol", "jefe"}, "clave-de-eva-12\n").status, 1);
}

TEST_F(AccountsCommand, ALoginManagesPeopleOnlyAsAnAdministratorButChangesItsOwnPassword) {
  // Only root can give files to another login and start a program as that login.
  TAVIR_NEED_SERVER(geteuid() == 0 && getpwnam("nobody") != nullptr,
                    "root and the login nobody, to act as two people");
  ASSERT_EQ(
      Tavir({"usuarios", "agregar", "jefa", "--rol", "administrador"}, "clave-de-jefa-1\n").status,
      0);
  namespace fs = std::filesystem;
  const passwd* nobody = getpwnam("nobody");
  // SQLite creates its journal beside the database, so nobody must be able to write in the
  // directory as well as in the files handed over below.
  fs::permissions(db_.dir(), fs::perms::all);
  for (const auto& entry : fs::directory_iterator(db_.dir())) {
    // Asserted, so that a file left with root cannot make a later command fail for a reason that
    // has nothing to do with TAVIR's rights.
    ASSERT_EQ(chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  // The password and the role are acceptable; only the person asking, a login without an account,
  // is the reason for the refusal.
  RunResult stranger =
      Tavir({"usuarios", "agregar", "eva", "--rol", "consulta"}, "clave-de-eva-12\n", true);
  EXPECT_EQ(stranger.status, 2);
  EXPECT_NE(stranger.err.find("el usuario del sistema nobody no es una cuenta de TAVIR"),
            std::string::npos)
      << stranger.err;
  // root, the machine's superuser, may (a lost administrator can be replaced).
  ASSERT_EQ(
      Tavir({"usuarios", "agregar", "nobody", "--rol", "consulta"}, "clave-de-nobody-1\n").status,
      0);
  const std::string before = db_.One("SELECT HASH FROM TAVIR_ACCOUNTS WHERE NAME = 'nobody'");
  RunResult own = Tavir({"usuarios", "cambiar-clave", "nobody"}, "otra-clave-de-nobody\n", true);
  ASSERT_EQ(own.status, 0) << own.err;
  EXPECT_NE(db_.One("SELECT HASH FROM TAVIR_ACCOUNTS WHERE NAME = 'nobody'"), before);
  // The account began at 1 and its one password change raised it to 2.
  EXPECT_EQ(db_.One("SELECT EPOCH FROM TAVIR_ACCOUNTS WHERE NAME = 'nobody'"), "2");
  // With the role consulta, nobody may not set another's password, raise its own role or
  // deactivate an account; each attempt ends with status 2.
  EXPECT_EQ(Tavir({"usuarios", "cambiar-clave", "jefa"}, "clave-robada-1234\n", true).status, 2);
  EXPECT_EQ(Tavir({"usuarios", "cambiar-rol", "nobody", "--rol", "administrador"}, "", true).status,
            2);
  EXPECT_EQ(Tavir({"usuarios", "desactivar", "jefa"}, "", true).status, 2);
  // The consulta account reads the audit trail.
  RunResult audit = Tavir({"auditoria"}, "", true);
  EXPECT_EQ(audit.status, 0) << audit.err;
  EXPECT_NE(audit.out.find("clave-cambiada"), std::string::npos) << audit.out;
  // Only the three accepted changes have rows: the four refused commands and the reading of the
  // trail itself added none. PERSON is the login that ran the command.
  EXPECT_EQ(db_.Rows("SELECT PERSON, ACTION, SUBJECT FROM TAVIR_AUDIT ORDER BY ID"),
            (RowList{{"root", "cuenta-agregada", "jefa"},
                     {"root", "cuenta-agregada", "nobody"},
                     {"nobody", "clave-cambiada", "nobody"}}));
}

TEST_F(AccountsCommand, AuditFiltersAreChecked) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  // One date has no day and the other is not written year first, so neither is taken. The last
  // case names the database itself as the export file, which would overwrite the payroll.
  const Case kCases[] = {
      {{"auditoria", "--accion", "borrar"}, "Acción desconocida: borrar (ingreso, "},
      {{"auditoria", "--desde", "2024-13"}, "Fecha no válida: 2024-13"},
      {{"auditoria", "--hasta", "02.01.2027"}, "Fecha no válida: 02.01.2027"},
      {{"auditoria", "--csv", db_.uri()}, "es un archivo de la base de datos de la nómina"},
  };
  for (const Case& c : kCases) {
    RunResult r = Tavir(c.args);
    EXPECT_EQ(r.status, 1) << c.said;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  RunResult empty = Tavir({"auditoria"});
  // No account has been added yet and the refused commands above left no rows, so the trail is
  // still empty.
  EXPECT_EQ(empty.out, "No hay filas en el registro de auditoría con esos filtros\n");
  // The workbook and the CSV of the same rows.
  ASSERT_EQ(
      Tavir({"usuarios", "agregar", "jefa", "--rol", "administrador"}, "clave-de-jefa-1\n").status,
      0);
  const std::string xlsx = db_.dir() + "/auditoria.xlsx", csv = db_.dir() + "/auditoria.csv";
  RunResult both = Tavir({"auditoria", "--xlsx", xlsx, "--csv", csv});
  ASSERT_EQ(both.status, 0) << both.err;
  // Adding jefa left the single row that both files report. The CSV is announced first, although
  // --xlsx comes first among the arguments.
  EXPECT_EQ(both.out, "Registro de auditoría escrito en " + csv +
                          " (1 fila)\nRegistro de auditoría escrito en " + xlsx + " (1 fila)\n");
  // An xlsx workbook is a ZIP package, and those begin with the letters PK.
  EXPECT_EQ(ReadWholeFile(xlsx).substr(0, 2), "PK");
  EXPECT_NE(ReadWholeFile(csv).find(",cuenta-agregada,"), std::string::npos);
}

}  // namespace
}  // namespace tavir::testing
