/*
 * Turns a failed CLI11 parse into one Spanish message. ParseErrorMessage tests the causes in a
 * fixed order: a configuration error, a misspelt subcommand, unknown options, missing required
 * options, and last a rewording of CLI11's English text. The earlier causes are worked out from
 * the state the parse left in `root`, so it must be the same app that was parsed, with its results
 * still in it. SpanishParseError depends on the library's exact wording, and text it does not
 * recognise is quoted inside a general Spanish message.
 */
#include "cli/parse_errors.h"

#include <CLI/CLI.hpp>

#include "cli/help_format.h"
#include "cli/nearest_name.h"
#include "cli/subcommands.h"

namespace tavir {
namespace {

// "a", "a y b", "a, b y c".
std::string ListOf(const std::vector<std::string>& items) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) list += i + 1 == items.size() ? " y " : ", ";
    list += items[i];
  }
  return list;
}

// The subcommand the command line named, or null.
const CLI::App* ParsedSubcommand(const CLI::App& root) {
  // The filter accepts everything because get_subcommands without one returns just the parsed
  // subcommands; with it, the declared ones come back and parsed() picks the first that was used.
  for (const CLI::App* sub : root.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->parsed()) return sub;
  }
  return nullptr;
}

// The option of `command` (or of the root) with the long name `name`, or null.
const CLI::Option* OptionNamed(const CLI::App& command, const std::string& name) {
  for (const CLI::Option* o : command.get_options()) {
    // CLI11 keeps long names without their dashes, so `name` must come without "--" too.
    for (const std::string& n : o->get_lnames()) {
      if (n == name) return o;
    }
  }
  return nullptr;
}

// "--dryrun" told with the option it was most likely meant to be.
std::string UnknownOption(const CLI::App& root, const CLI::App* command, const std::string& arg) {
  // "--dryrun=1" is cut to "--dryrun"; without '=', find gives npos and substr keeps the whole
  // argument.
  const std::string given = arg.substr(0, arg.find('='));
  std::vector<std::string> names;
  // `command` is null when no subcommand was parsed; the root's options are then the only
  // candidates.
  for (const CLI::App* app : {command, &root}) {
    if (app == nullptr) continue;
    for (const CLI::Option* o : app->get_options()) {
      if (o->get_group().empty()) continue;  // not shown in the help: not suggested
      for (const std::string& n : o->get_lnames()) names.push_back("--" + n);
    }
  }
  std::string said = "opción desconocida: " + given;
  const std::string near = NearestName(given, names);
  if (!near.empty()) {
    // Each candidate was built as "--" plus a long name, so substr(2) gives back the name
    // OptionNamed expects. A name not found in `command` must have come from the root, which is
    // why the result below is dereferenced without a test; this relies on NearestName returning
    // one of the candidates or an empty string.
    const CLI::App& owner =
        command != nullptr && OptionNamed(*command, near.substr(2)) ? *command : root;
    const std::string primary = OptionName(*OptionNamed(owner, near.substr(2)));
    // Both names are given when they differ, so the clerk also recognises the one close to what
    // was typed.
    said += " (¿quiso decir " + primary + (primary == near ? "" : ", también " + near) + "?)";
  } else if (command != nullptr) {
    said += " (tavir " + command->get_name() + " --help lista sus opciones)";
  }
  return said;
}

// Arguments the parse kept that look like options ("--dryrun", "-x"), not negative numbers.
std::vector<std::string> UnknownOptions(const CLI::App& root) {
  std::vector<std::string> unknown;
  // The argument true makes CLI11 gather the leftovers of the subcommands as well as the root's
  // own.
  for (const std::string& arg : root.remaining(true)) {
    // "-x" and "--dryrun" pass; "-5", a lone "-" and the separator "--" do not.
    if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9') && arg != "--") {
      unknown.push_back(arg);
    }
  }
  return unknown;
}

// Every required option and argument of `command` that the command line and the file left out.
std::string MissingOptions(const CLI::App& command) {
  // A positional with no long name counts as an argument; one that also has a long name is listed
  // among the options. An empty result means nothing is missing, and the caller then falls back to
  // SpanishParseError.
  std::vector<std::string> options, arguments;
  for (const CLI::Option* o : command.get_options()) {
    if (!o->get_required() || o->count() > 0) continue;
    (o->get_positional() && o->get_lnames().empty() ? arguments : options)
        .push_back(OptionName(*o));
  }
  std::string said;
  if (options.size() == 1) said = "falta la opción " + options[0];
  if (options.size() > 1) said = "faltan las opciones " + ListOf(options);
  if (!arguments.empty()) {
    said += std::string(said.empty() ? "" : "; ") +
            (arguments.size() > 1 ? "faltan los argumentos " : "falta el argumento ") +
            ListOf(arguments);
  }
  return said;
}

// Whether `word` names a subcommand, by its name or its other name.
bool NamesSubcommand(const std::string& word) {
  for (const Subcommand& s : Subcommands()) {
    if (word == s.name || word == s.alias) return true;
  }
  return false;
}

// Both names of a subcommand are candidates, so the suggestion may be the alias. When nothing is
// near, the message lists the subcommands instead.
std::string UnknownSubcommand(const std::string& word) {
  std::vector<std::string> names;
  for (const Subcommand& s : Subcommands()) {
    names.push_back(s.name);
    names.push_back(s.alias);
  }
  const std::string near = NearestName(word, names);
  std::string said = "subcomando desconocido: " + word;
  if (!near.empty()) return said + " (¿quiso decir " + near + "?)";
  return said + " (use " + SubcommandList() + ")";
}

// CLI11's other messages in Spanish. The option names come from the English text.
std::string SpanishParseError(const CLI::ParseError& e, const std::string& first_word) {
  const std::string what = e.what();
  // `after` and `before` cut by length without looking, so the prefix or suffix must have been
  // matched first; with a text shorter than the suffix, the subtraction in `before` would wrap
  // around.
  auto after = [&](const std::string& prefix) { return what.substr(prefix.size()); };
  auto before = [&](const std::string& suffix) {
    return what.substr(0, what.size() - suffix.size());
  };
  auto ends_with = [&](const std::string& suffix) {
    return what.size() >= suffix.size() &&
           what.compare(what.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  // rfind with position 0 can match only at the start, so it serves as a "starts with" test here
  // and below.
  if (what.rfind("A subcommand is required", 0) == 0 ||
      what.rfind("Requires at least 1 subcommand", 0) == 0) {
    if (!first_word.empty()) return UnknownSubcommand(first_word);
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
    // 10 is the length of " excludes ": "--prueba excludes --si" becomes "--prueba no se puede
    // usar junto con --si".
    return what.substr(0, at) + " no se puede usar junto con " + what.substr(at + 10);
  }
  if (what.rfind("Could not convert: ", 0) == 0) {
    return "valor no válido: " + after("Could not convert: ");
  }
  if (what.find("Value ") != std::string::npos &&
      what.find(" not in range ") != std::string::npos) {
    // For "--copias: Value 0 not in range 1 to 999", `where` is " en --copias", `value` is "0" and
    // `range` becomes "1 a 999", giving "valor fuera de rango en --copias: 0 (de 1 a 999)". The 6
    // and 14 skip "Value " and " not in range ".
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
    // "abc" and "2.5" both end here, since each has a character other than digits and the minus
    // sign.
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
    // Takes the name between " arguments to " (14 characters) and the comma; with no comma it runs
    // to the end of the text.
    std::size_t at = what.find(" arguments to ") + 14;
    std::size_t comma = what.find(',', at);
    return "falta el valor de " +
           what.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
  }
  // These messages are already in Spanish and pass through unchanged.
  if (e.get_name() == "ConfigError" && what.rfind("archivo de configuración ", 0) == 0) {
    return what;
  }
  if (e.get_name() == "FileError") {
    return "no se puede leer el archivo de configuración (" + what + ")";
  }
  // Must stay after the range case, whose errors can also be ValidationError and would otherwise
  // keep their English wording.
  if (e.get_name() == "ValidationError" && what.find(": ") != std::string::npos) {
    const std::size_t colon = what.find(": ");
    return "valor no válido en " + what.substr(0, colon) + ": " + what.substr(colon + 2);
  }
  return "argumentos no válidos (" + what + ")";
}

}  // namespace

std::string ParseErrorMessage(const CLI::App& root, const CLI::ParseError& e,
                              const std::vector<std::string>& args) {
  // Empty when there are no arguments or the first starts with '-'; the misspelt-subcommand test
  // below is then skipped.
  const std::string first = !args.empty() && !args[0].empty() && args[0][0] != '-' ? args[0] : "";
  const CLI::App* command = ParsedSubcommand(root);
  // A mistake of the file is its own; an unknown option explains most of what follows it.
  if (e.get_name() == "ConfigError") return SpanishParseError(e, first);
  // A misspelt subcommand comes first: the options after it belong to the one meant.
  if (command == nullptr && !first.empty() && !NamesSubcommand(first)) {
    return UnknownSubcommand(first);
  }
  if (const std::vector<std::string> unknown = UnknownOptions(root); !unknown.empty()) {
    std::string said;
    for (const std::string& arg : unknown) {
      said += std::string(said.empty() ? "" : "; ") + UnknownOption(root, command, arg);
    }
    return said;
  }
  // CLI11 stops at the first missing option, so the parsed command is searched again to name them
  // together.
  if (command != nullptr && e.get_name() == "RequiredError") {
    if (std::string missing = MissingOptions(*command); !missing.empty()) return missing;
  }
  return SpanishParseError(e, first);
}

}  // namespace tavir
