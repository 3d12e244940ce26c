/*
 * Decides whether the machine's login may run a command, trying the most permissive rule first: no
 * accounts, then superuser, then the account's right.
 */
#include "cli/command_rights.h"

#include "access/machine_login.h"

namespace tavir {

bool MayAct(Database& db, Right right, WithoutAccounts without, Superuser superuser, Actor& actor,
            std::ostream& err) {
  // Filled before any check, so the caller has the actor even on refusal.
  actor = MachineActor();
  StatusOr<bool> any = AnyAccount(db);
  if (!any.ok()) {
    err << "No se pueden leer las cuentas de TAVIR: " << any.status().text << '\n';
    return false;
  }
  if (!*any && without == WithoutAccounts::kAllowed) return true;
  if (superuser == Superuser::kMay && MachineSuperuser()) return true;
  StatusOr<Account> account = CommandLineAccount(db, right);
  if (!account.ok()) {
    err << account.status().text << '\n';
    return false;
  }
  return true;
}

}  // namespace tavir
