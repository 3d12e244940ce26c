// The help's formatter: CLI11's help pages in Spanish. An option shows its primary (Spanish) name,
// with the older names that still work listed after its description ("también --device"); a
// positional argument shows its Spanish name (CORRIDA); columns are aligned by characters, not
// bytes, and long descriptions are wrapped under their column.
#pragma once

#include <memory>
#include <string>

namespace CLI {
class Formatter;
class Option;
}  // namespace CLI

namespace tavir {

std::shared_ptr<CLI::Formatter> SpanishFormatter();

// How the help and the messages name an option: its primary long name ("--destino"), else its
// short one, else (a positional argument) its type name ("CORRIDA").
std::string OptionName(const CLI::Option& option);

}  // namespace tavir
