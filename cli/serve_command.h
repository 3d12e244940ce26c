// `tavir serve` on the command line: its options in the command line's table; the server itself
// is serve/serve_command.h's.
#pragma once

#include "cli/subcommands.h"

namespace tavir {

CommandAction AddServeCommand(CLI::App& command);

}  // namespace tavir
