// `tavir aprobar N` and `tavir rechazar N --motivo TEXTO`: the decision on a run pending
// approval (run/approval.h), taken by the machine's login, which must be an active TAVIR account
// with the aprobador role and not the one who prepared the run.
#pragma once

#include "cli/subcommands.h"

namespace tavir {

CommandAction AddApproveCommand(CLI::App& command);
CommandAction AddRejectCommand(CLI::App& command);

}  // namespace tavir
