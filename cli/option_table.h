// The command line's table as text, for the tools built from it: the manual page and the shell's
// completion (docs/man/, packaging/). `tavir --tabla-opciones` prints it; it is left out of the
// help. One record a line, its fields separated by tabs, texts on one line (a line break within
// one is written \n, a backslash \\):
//
//   tavir       VERSION  DESCRIPTION  FOOTER
//   subcomando  NAME     ALIASES      SUMMARY  FOOTER
//   opcion      COMMAND  NAMES        VALUE    REQUIRED  VALUES  DESCRIPTION
//   argumento   COMMAND  NAME         REQUIRED DESCRIPTION
//
// COMMAND is a subcommand's name, or "tavir" for the options before any subcommand; NAMES and
// ALIASES are separated by commas, the primary name first; VALUE is the value's name (empty for a
// flag); REQUIRED is 1 or 0; VALUES are an option's fixed values (FixedValues), separated by |.
// Options hidden from the help are left out.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tavir {

// The hidden option that prints the table; given alone.
inline constexpr char kOptionTableFlag[] = "--tabla-opciones";

// Gives `option` its fixed values for the table (`--estilo`: reporte, coma-decimal...). It checks
// nothing and changes no help: what the option accepts stays its own check's.
CLI::Option* FixedValues(CLI::Option* option, const std::vector<std::string>& values);

// Writes the table of `root`, with every subcommand and option added.
void WriteOptionTable(CLI::App& root, std::ostream& out);

}  // namespace tavir
