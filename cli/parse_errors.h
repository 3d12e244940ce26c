// The command line's mistakes said as one Spanish line: an unknown option named with the nearest
// valid one ("opción desconocida: --dryrun (¿quiso decir --prueba, también --dry-run?)"), every
// missing option in one message, an unknown subcommand with the nearest one, a mistake of the
// configuration file with its file and line; CLI11's other English messages turned into Spanish.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace tavir {

// The message for the error `e` of parsing `args` (the arguments after the program's name) with
// `root`, which keeps what it parsed.
std::string ParseErrorMessage(const CLI::App& root, const CLI::ParseError& e,
                              const std::vector<std::string>& args);

}  // namespace tavir
