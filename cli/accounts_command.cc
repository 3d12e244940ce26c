/*
 * Builds the command that adds and lists accounts, changes their passwords and roles, and switches
 * them on and off. AddAccountsCommand declares the subcommands and binds their options to one
 * shared request; the action it returns reads that request after parsing. AccountsCommand then
 * checks the sign-in mode, opens the database, asks for the right to act and only then runs the
 * chosen subcommand. Exit status is 0 when done, 1 for bad input or a failed read, 2 for a refusal
 * and 3 for other failed changes.
 */
#include "cli/accounts_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "access/accounts.h"
#include "access/machine_login.h"
#include "access/sign_in.h"
#include "cli/command_help.h"
#include "cli/command_rights.h"
#include "cli/journal_access.h"
#include "cli/password_prompt.h"
#include "cli/text_table.h"

namespace tavir {
namespace {

// The options as parsed, shared by the subcommands. The pointers stay null until
// AddAccountsCommand sets them, and AccountsCommand follows them unchecked, so it must run after
// that. The CLI app owns what they point to.
struct AccountsRequest {
  std::string db;
  std::string ingreso = "tavir";
  std::string name, full_name, role;
  CLI::App *add = nullptr, *list = nullptr, *password = nullptr, *change_role = nullptr,
           *deactivate = nullptr, *activate = nullptr;
};

int ListAccountsNow(Database& db, std::ostream& out, std::ostream& err) {
  std::vector<Account> accounts;
  if (Status e = ListAccounts(db, accounts); !e.ok()) {
    err << "No se pueden leer las cuentas: " << e.text << '\n';
    return 1;
  }
  // An empty table is a normal state, not a failure: the hint goes to the output and the status is
  // 0.
  if (accounts.empty()) {
    out << "No hay cuentas de TAVIR (tavir usuarios agregar NOMBRE --rol administrador crea la "
           "primera)\n";
    return 0;
  }
  std::vector<std::vector<std::string>> rows;
  for (const Account& a : accounts) {
    rows.push_back({a.name, a.full_name, RoleName(a.role), a.active ? "activa" : "desactivada",
                    a.has_password ? "propia" : "PAM", a.created, a.changed});
  }
  PrintTable(out, {"Cuenta", "Nombre", "Rol", "Estado", "Clave", "Creada", "Cambiada"}, rows,
             {false, false, false, false, false, false, false});
  return 0;
}

// Returns none after printing the refusal, so a caller just ends with 1. The known names are
// joined with a comma before each but the first, as in "a, b, c".
std::optional<Role> RoleOrSay(const std::string& name, std::ostream& err) {
  std::optional<Role> role = RoleNamed(name);
  if (!role) {
    std::string names;
    for (const std::string& n : RoleNames()) names += (names.empty() ? "" : ", ") + n;
    err << "Rol desconocido: " << name << " (" << names << ")\n";
  }
  return role;
}

// Turns a change's status into output and exit status: code -1 gives 2, another failure gives 3,
// and `done` is printed only on success.
int Said(const Status& e, const std::string& done, std::ostream& out, std::ostream& err) {
  if (!e.ok()) {
    err << e.text << '\n';
    return e.code == -1 ? 2 : 3;
  }
  out << done << '\n';
  return 0;
}

int AccountsCommand(const AccountsRequest& r, std::ostream& out, std::ostream& err) {
  const std::optional<SignInMode> mode = SignInModeNamed(r.ingreso);
  if (!mode) {
    err << "Modo de ingreso desconocido: " << r.ingreso << " (tavir o pam)\n";
    return 1;
  }
  auto db = OpenJournalDatabase(r.db, err);
  if (!db) return 1;
  Actor actor;
  // One's own password may be changed by one's own account, whatever its role.
  const bool own_password = r.password->parsed() && r.name == MachineActor().name;
  // Listing needs the right to manage people too, since own_password is true only for the password
  // subcommand.
  const Right right = own_password ? Right::kRead : Right::kManagePeople;
  if (!MayAct(*db, right, WithoutAccounts::kAllowed, Superuser::kMay, actor, err)) return 2;
  if (r.list->parsed()) return ListAccountsNow(*db, out, err);
  if (r.add->parsed()) {
    const std::optional<Role> role = RoleOrSay(r.role, err);
    if (!role) return 1;
    NewAccount account{r.name, r.full_name, *role, ""};
    if (std::string problem = NameProblem(r.name); !problem.empty()) {
      err << problem << '\n';
      return 1;
    }
    // The name has been checked by now, so nobody types a password for a name that is refused. In
    // PAM mode nothing is asked and the password stays empty.
    if (*mode == SignInMode::kTavir && !ReadNewPassword(r.name, err, account.password)) return 1;
    const Status e = AddAccount(*db, actor, account);
    // The status is held in `e` so that the password is wiped before returning, whether or not the
    // account was added.
    WipeSecret(account.password);
    return Said(e, "Cuenta " + r.name + " agregada con el rol " + RoleName(*role), out, err);
  }
  if (r.password->parsed()) {
    if (*mode == SignInMode::kPam) {
      err << "Con --ingreso pam la clave es la del sistema: cámbiela con passwd\n";
      return 1;
    }
    std::string password;
    if (!ReadNewPassword(r.name, err, password)) return 1;
    const Status e = ChangePassword(*db, actor, r.name, password);
    WipeSecret(password);
    return Said(e, "Clave de " + r.name + " cambiada; sus sesiones abiertas terminaron", out, err);
  }
  if (r.change_role->parsed()) {
    const std::optional<Role> role = RoleOrSay(r.role, err);
    if (!role) return 1;
    return Said(ChangeRole(*db, actor, r.name, *role),
                "Rol de " + r.name + ": " + RoleName(*role) + "; sus sesiones abiertas terminaron",
                out, err);
  }
  if (r.deactivate->parsed()) {
    return Said(SetAccountActive(*db, actor, r.name, false),
                "Cuenta " + r.name + " desactivada; sus sesiones abiertas terminaron", out, err);
  }
  // Exactly one subcommand is parsed, so what remains here is the activation.
  return Said(SetAccountActive(*db, actor, r.name, true), "Cuenta " + r.name + " activa", out, err);
}

void AddName(CLI::App& command, AccountsRequest& r) {
  command.add_option("cuenta", r.name, "Nombre de la cuenta (minúsculas, dígitos, . _ -)")
      ->required()
      ->type_name("CUENTA");
}

// The role is kept as text; RoleOrSay checks it when the command runs, not the parser.
void AddRole(CLI::App& command, AccountsRequest& r) {
  std::string names;
  for (const std::string& n : RoleNames()) names += (names.empty() ? "" : ", ") + n;
  command.add_option("--rol", r.role, "Rol: " + names)->required()->type_name("ROL");
}

}  // namespace

CommandAction AddAccountsCommand(CLI::App& command) {
  // The options hold references into this request, while the returned action shares its ownership.
  // The caller must therefore keep that action until parsing is over.
  auto r = std::make_shared<AccountsRequest>();
  AddDbOption(command, r->db);
  command
      .add_option("--ingreso", r->ingreso,
                  "Cómo ingresan las personas: tavir (clave propia de TAVIR, por omisión) o pam "
                  "(la clave del sistema)")
      ->type_name("MODO");
  command.require_subcommand(1);
  command.fallthrough();
  r->add = command.add_subcommand("agregar", "Agrega una cuenta (pide su clave sin mostrarla)");
  AddName(*r->add, *r);
  AddRole(*r->add, *r);
  r->add->add_option("--nombre-completo", r->full_name, "Nombre y apellidos de la persona")
      ->type_name("TEXTO");
  r->list = command.add_subcommand("listar", "Las cuentas, con su rol y su estado");
  r->password = command.add_subcommand("cambiar-clave", "Cambia la clave de una cuenta");
  AddName(*r->password, *r);
  r->change_role = command.add_subcommand("cambiar-rol", "Da otro rol a una cuenta");
  AddName(*r->change_role, *r);
  AddRole(*r->change_role, *r);
  r->deactivate = command.add_subcommand("desactivar", "Quita a una cuenta el derecho de ingresar");
  AddName(*r->deactivate, *r);
  r->activate = command.add_subcommand("activar", "Devuelve a una cuenta el derecho de ingresar");
  AddName(*r->activate, *r);
  for (CLI::App* sub : {r->add, r->list, r->password, r->change_role, r->deactivate, r->activate}) {
    sub->set_help_flag("-h,--help,--ayuda", "Muestra esta ayuda y termina");
    // Lets the parent's options follow the subcommand, as in "listar --db FILE".
    sub->fallthrough();
  }
  return [r](std::ostream& out, std::ostream& err) { return AccountsCommand(*r, out, err); };
}

}  // namespace tavir
