// The table of tavir's subcommands: each one's English name, its Spanish alias, its line of help
// and the function of its own command file that adds its options. `TavirMain` makes a CLI11
// subcommand of each row and runs the one the command line names; the help and the messages
// about a missing or unknown subcommand list the table's rows.
//
// A new subcommand is a command file with an Add...Command function and one row here.
#pragma once

#include <functional>
#include <ostream>
#include <span>
#include <string>

namespace CLI {
class App;
}

namespace tavir {

// What a parsed subcommand does with the values its options received: runs, answering the exit
// status, with its output on `out` and its messages on `err`.
using CommandAction = std::function<int(std::ostream& out, std::ostream& err)>;

struct Subcommand {
  const char* name;     // the command line's name (English, as scripts know it)
  const char* alias;    // the Spanish name, which works the same
  const char* summary;  // one line of help
  // Adds the subcommand's options to `command`, which already has its name, alias, summary,
  // the Spanish help flag and the exit statuses as its footer; answers its action.
  CommandAction (*add)(CLI::App& command);
};

// Every subcommand, in the order the help lists them.
std::span<const Subcommand> Subcommands();

// The subcommands' names as a Spanish list: "init-db, run, ... o demo".
std::string SubcommandList();

}  // namespace tavir
