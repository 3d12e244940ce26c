// What the subcommands' registrations share: the help of the database option, the exit statuses
// that end most help pages, and the login name that a run records by default.
#pragma once

#include <string>

namespace tavir {

// The help of every `--db` option.
extern const char kDbHelp[];

// The exit statuses of a run and of the journal's commands, as the help's footer.
extern const char kExitStatuses[];

// The session's user: $USER, else the password database's name for this uid, else "".
std::string LoginName();

}  // namespace tavir
