// What the subcommands' registrations share: the database option, the number style option, the
// exit statuses that end most help pages, and the login name that a run records by default.
#pragma once

#include <string>

#include "outside/base/number_style.h"

namespace CLI {
class App;
}

namespace tavir {

// The help of every `--db` option.
extern const char kDbHelp[];

// The exit statuses of a run and of the journal's commands, as the help's footer.
extern const char kExitStatuses[];

// Adds `--db BASE` (required) to `command`, filling `target`.
void AddDbOption(CLI::App& command, std::string& target);

// Adds `--estilo NOMBRE`, the style of the command's figures and dates (outside/base/
// number_style.h), filling `name` with a style's name; the report's style when not given.
void AddStyleOption(CLI::App& command, std::string& name);
// The style of that name; the report's own for a name that is none (the option checks it).
const NumberStyle& StyleOf(const std::string& name);

// The session's user: $USER, else the password database's name for this uid, else "".
std::string LoginName();

}  // namespace tavir
