// The person at the command line. A command acts as the machine's login of the process's real
// user, from the password database: never $USER or $LOGNAME, which anyone may set. With
// accounts in use, that login names the TAVIR account whose role a command's right needs.
#pragma once

#include <string>

#include "access/accounts.h"
#include "access/audit_trail.h"
#include "access/roles.h"
#include "outside/base/status_or.h"
#include "outside/db/database.h"

namespace tavir {

// The real user's login name ("" when the password database has none for it).
std::string MachineLogin();
// The login and where it acts from, for the journal and the audit trail: "ana@nominas-1".
Actor MachineActor();
// Whether the process runs as the machine's superuser.
bool MachineSuperuser();

// The active TAVIR account the machine's login names, when it may do `right`; otherwise a
// refusal that says why ("el usuario del sistema ana no es una cuenta de TAVIR ...").
StatusOr<Account> CommandLineAccount(Database& db, Right right);

}  // namespace tavir
