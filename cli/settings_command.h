// `tavir ajustes`: the database's own settings. Without options it shows them (and whether the
// configuration file requires approval); `--exigir-aprobacion sí|no` switches approval, for an
// administrator, recorded in the audit trail.
#pragma once

#include "cli/subcommands.h"

namespace tavir {

CommandAction AddSettingsCommand(CLI::App& command);

}  // namespace tavir
