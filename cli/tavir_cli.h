// The command line of tavir: the subcommands of cli/subcommands.h, each with its options, its help
// in Spanish and its exit status; parse errors as one Spanish line and status 1.
#pragma once

namespace tavir {

int TavirMain(int argc, char** argv);

}  // namespace tavir
