// Who a command acts as, and whether they may. The command line acts as the machine's login
// (access/machine_login.h). While the database holds no account, roles are not in use and the
// command line works for everyone as it always has; once accounts exist, a command that needs a
// right asks for the login's account with a role that has it.
#pragma once

#include <ostream>

#include "access/accounts.h"
#include "access/audit_trail.h"
#include "access/roles.h"
#include "outside/db/database.h"

namespace tavir {

enum class WithoutAccounts { kAllowed, kRefused };
enum class Superuser { kMay, kMayNot };

// The actor of a command that needs `right`: the machine's login (with its account when it has
// one). False (said on `err`) when the login may not: no account, another role, a deactivated
// account. `without` says whether the command goes on while the database has no account at all;
// `superuser` whether the machine's superuser may, account or not (to manage the people when the
// last administrator is lost: whoever is root already holds the database's file).
bool MayAct(Database& db, Right right, WithoutAccounts without, Superuser superuser, Actor& actor,
            std::ostream& err);

}  // namespace tavir
