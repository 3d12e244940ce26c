#include "cli/help_format.h"

#include <CLI/CLI.hpp>
#include <initializer_list>
#include <utility>

namespace tavir {

// CLI11 asks its formatter for each label.
std::shared_ptr<CLI::Formatter> SpanishFormatter() {
  auto f = std::make_shared<CLI::Formatter>();
  for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Usage", "Uso"},
           {"OPTIONS", "OPCIONES"},
           {"SUBCOMMAND", "SUBCOMANDO"},
           {"SUBCOMMANDS", "SUBCOMANDOS"},
           {"REQUIRED", "OBLIGATORIA"},
           {"TEXT", "TEXTO"},
           {"INT", "NÚMERO"},
           {"UINT", "NÚMERO"},
           {"Excludes", "Excluye"},
           {"Needs", "Requiere"},
           {"Positionals", "Argumentos"},
           {"Env", "Variable"},
       }) {
    f->label(key, value);
  }
  f->column_width(34);
  return f;
}

}  // namespace tavir
