// The configuration file that every command reads: /etc/tavir/tavir.conf when it exists, or the
// file named by `--conf FILE` (given before or after the subcommand), or by the environment
// variable TAVIR_CONF (set and empty: no file at all). Its keys are the long option names without
// their dashes; keys before any section apply to every subcommand that has that option, a section
// [run] (or its Spanish name [corrida]) to that subcommand only, and options given on the command
// line override the file. A named file that is missing or unreadable, a line that is not a key,
// an unknown section or key are errors that name the file and the line.
//
//   # /etc/tavir/tavir.conf
//   db = /var/lib/tavir/nomina.db
//   estilo = coma-decimal
//   [serve]
//   escuchar = 0.0.0.0:8080
//   remoto = sí
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tavir {

// The file the system's configuration is read from when nothing names another.
inline constexpr char kSystemConfigFile[] = "/etc/tavir/tavir.conf";

// The file to read for this command line and environment.
struct ConfigChoice {
  std::string path;        // empty: no file
  std::string error;       // a named file that cannot be read: the command cannot start
  std::string warning;     // the system's file exists but cannot be read: said, and left out
  bool only_help = false;  // the command line asks for the help or the version only
};
ConfigChoice ChooseConfigFile(const std::vector<std::string>& args);

// Gives `root` and each of its subcommands the option --conf, and makes the chosen file's keys
// the options' values where the command line gives none. Call after every subcommand is added.
void UseConfigFile(CLI::App& root, const ConfigChoice& choice);

}  // namespace tavir
