// `tavir auditoria`: the audit trail, oldest first, filtered by person, action, dates or run;
// `--csv ARCHIVO` writes the rows shown as CSV. Any active account may read it (roles not in use:
// anyone; the machine's superuser always).
#pragma once

#include "cli/subcommands.h"

namespace tavir {

CommandAction AddAuditCommand(CLI::App& command);

}  // namespace tavir
