// `tavir usuarios`: TAVIR's own accounts. `agregar NOMBRE --rol ROL` (the first account of a
// database must be an administrator: there is no other way in), `listar`, `cambiar-clave NOMBRE`,
// `cambiar-rol NOMBRE --rol ROL`, `desactivar NOMBRE` and `activar NOMBRE`. A password is read
// without showing it (cli/password_prompt.h), never from the command line; with `--ingreso pam`
// accounts have none of their own (people sign in with their system password, the role is
// TAVIR's). Each change is recorded in the audit trail.
#pragma once

#include "cli/subcommands.h"

namespace tavir {

CommandAction AddAccountsCommand(CLI::App& command);

}  // namespace tavir
