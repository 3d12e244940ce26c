#include "cli/parse_errors.h"

#include <CLI/CLI.hpp>

#include "cli/subcommands.h"

namespace tavir {

std::string SpanishParseError(const CLI::ParseError& e, const std::string& first_word) {
  const std::string what = e.what();
  auto after = [&](const std::string& prefix) { return what.substr(prefix.size()); };
  auto before = [&](const std::string& suffix) {
    return what.substr(0, what.size() - suffix.size());
  };
  auto ends_with = [&](const std::string& suffix) {
    return what.size() >= suffix.size() &&
           what.compare(what.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (what.rfind("A subcommand is required", 0) == 0 ||
      what.rfind("Requires at least 1 subcommand", 0) == 0) {
    if (!first_word.empty())
      return "subcomando desconocido: " + first_word + " (use " + SubcommandList() + ")";
    return "falta el subcomando: " + SubcommandList();
  }
  if (ends_with(" is required")) return "falta la opción " + before(" is required");
  if (what.rfind("The following argument was not expected: ", 0) == 0) {
    return "argumento no esperado: " + after("The following argument was not expected: ");
  }
  if (what.rfind("The following arguments were not expected: ", 0) == 0) {
    return "argumentos no esperados: " + after("The following arguments were not expected: ");
  }
  if (what.find(" excludes ") != std::string::npos) {
    std::size_t at = what.find(" excludes ");
    return what.substr(0, at) + " no se puede usar junto con " + what.substr(at + 10);
  }
  if (what.rfind("Could not convert: ", 0) == 0) {
    return "valor no válido: " + after("Could not convert: ");
  }
  if (what.find("Value ") != std::string::npos &&
      what.find(" not in range ") != std::string::npos) {
    std::size_t colon = what.find(':');
    std::size_t v = what.find("Value ") + 6;
    std::size_t r = what.find(" not in range ");
    std::string range = what.substr(r + 14);
    std::size_t to = range.find(" to ");
    if (to != std::string::npos) range.replace(to, 4, " a ");
    const std::string value = what.substr(v, r - v);
    const std::string where = colon != std::string::npos ? " en " + what.substr(0, colon) : "";
    // The range check also sees values that are not whole numbers at all.
    const bool whole =
        !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
    if (!whole) return "valor no válido" + where + ": " + value + " (un número de " + range + ")";
    return "valor fuera de rango" + where + ": " + value + " (de " + range + ")";
  }
  if (what.find(": At Most 1 required but received ") != std::string::npos) {
    return what.substr(0, what.find(':')) + " se dio más de una vez";
  }
  if (what.find(" required ") != std::string::npos && ends_with(" missing")) {
    return "falta el valor de " + what.substr(0, what.find(':'));
  }
  if (what.rfind("Expected", 0) == 0 && what.find(" arguments to ") != std::string::npos) {
    std::size_t at = what.find(" arguments to ") + 14;
    std::size_t comma = what.find(',', at);
    return "falta el valor de " +
           what.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
  }
  return "argumentos no válidos (" + what + ")";
}

}  // namespace tavir
