/*
 * Picks the configuration file and feeds its keys to CLI11 as option values. ChooseConfigFile runs
 * first, on the raw arguments and the environment, and its ConfigChoice goes to UseConfigFile,
 * which installs TavirConfig as the root's config reader. During parsing that reader turns each
 * line into items addressed to subcommands, and throws on the first line it cannot place.
 */
#include "cli/config_file.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <utility>

#include "cli/nearest_name.h"

namespace tavir {
namespace {

constexpr const char* kConfHelp =
    "Archivo de configuración (por omisión /etc/tavir/tavir.conf si existe, o el de la variable "
    "TAVIR_CONF; TAVIR_CONF vacía: ninguno)";

// Why the file at `path` cannot be read as a configuration file; empty when it can.
std::string Unreadable(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  int error = ec.value();
  // A missing file can show up as a status without an error or as ENOENT in the error code, so
  // both ways are handled.
  if (!ec) {
    if (!std::filesystem::exists(status)) return "no existe";
    if (std::filesystem::is_directory(status)) return "es una carpeta, no un archivo";
    // Existing does not mean readable; only opening the file tells, and errno then holds the
    // reason.
    if (std::ifstream(path)) return "";
    error = errno;
  }
  if (error == ENOENT || error == ENOTDIR) return "no existe";
  if (error == EACCES)
    return "no se puede leer: permiso denegado (pida permiso o use otro archivo)";
  return std::string("no se puede leer: ") + std::strerror(error);
}

std::string Trim(const std::string& s) {
  // The carriage return is trimmed too, so files with Windows line ends read the same. For "  a b
  // " the first kept index is 2 and the last 4, giving 3 characters.
  const std::size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A value as the options take it: surrounding quotes dropped, a Spanish yes or no as a flag's.
std::string Value(std::string value) {
  // Quotes go only as a matching pair around the whole value. A quoted value returns here, so "sí"
  // in quotes stays text while a bare sí becomes true.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  if (value == "sí" || value == "si" || value == "Sí" || value == "Si") return "true";
  if (value == "No") return "no";
  return value;
}

// The long names of a command's options that a file may set (not --help, --version, --conf).
std::vector<std::string> SettableNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* o : command.get_options()) {
    // CLI11 hides an option whose group is empty from the help; such options cannot be set from a
    // file either.
    if (!o->get_configurable() || o->get_group().empty()) continue;
    for (const std::string& n : o->get_lnames()) names.push_back(n);
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

// The INI file read as the command line's table knows it: each key checked against the options
// of its section's subcommand, or of every subcommand for a key before any section.
class TavirConfig : public CLI::ConfigINI {
 public:
  TavirConfig(const CLI::App& root, std::string path, bool only_help)
      : root_(root), path_(std::move(path)), only_help_(only_help) {}

  std::vector<CLI::ConfigItem> from_config(std::istream& in) const override {
    // The help and the version need no values: the file, right or wrong, does not keep them back.
    if (only_help_) return {};
    return Items(in);
  }

 private:
  std::vector<CLI::ConfigItem> Items(std::istream& in) const {
    std::vector<CLI::ConfigItem> sections, everywhere;
    std::set<std::string> seen;
    const CLI::App* section = nullptr;
    std::string line;
    // Counts every line, blank and comment lines included, so the number in an error is the one an
    // editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string text = Trim(StripComment(line));
      if (text.empty()) continue;
      if (text.front() == '[') {
        section = Section(text, number);
        continue;
      }
      // Only the first = divides key from value, so a database URI may contain more of them.
      const std::size_t eq = text.find('=');
      const std::string key = Trim(text.substr(0, eq));
      // A key alone on its line acts as a flag and becomes true, whereas "key =" gives an empty
      // value.
      const std::string value = eq == std::string::npos ? "true" : Value(Trim(text.substr(eq + 1)));
      if (key.empty()) Fail(number, "falta la clave antes de =");
      // Uses the subcommand's own name rather than the text in the brackets, so [run] and its
      // alias [corrida] count as one section for duplicates. The same key before any section and
      // inside one is allowed: "db" and "run.db" differ.
      const std::string where = section ? section->get_name() + "." + key : key;
      if (!seen.insert(where).second) Fail(number, "la clave " + key + " se da más de una vez");
      if (section != nullptr) {
        if (!Has(SettableNames(*section), key)) UnknownKey(number, key, {section});
        sections.push_back({{section->get_name()}, key, {value}});
        continue;
      }
      std::vector<const CLI::App*> with_key;
      for (const CLI::App* sub : Subcommands()) {
        if (Has(SettableNames(*sub), key)) with_key.push_back(sub);
      }
      if (with_key.empty()) UnknownKey(number, key, Subcommands());
      // A general key becomes one item for each subcommand that has the option; it is an error
      // only when none has it.
      for (const CLI::App* sub : with_key) everywhere.push_back({{sub->get_name()}, key, {value}});
    }
    // A section's value comes first: the first value an option gets is the one it keeps.
    sections.insert(sections.end(), everywhere.begin(), everywhere.end());
    return sections;
  }

  // A comment starts the line with # or ;, or follows a blank with #.
  static std::string StripComment(const std::string& line) {
    const std::string t = Trim(line);
    if (t.empty() || t.front() == '#' || t.front() == ';') return "";
    // Starts at 1 because each test looks at the character before. "db = a#b # nota" is cut at the
    // second #, leaving a#b as the value; the caller trims the blank left behind.
    for (std::size_t i = 1; i < line.size(); ++i) {
      if (line[i] == '#' && (line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
    }
    return line;
  }

  std::vector<const CLI::App*> Subcommands() const {
    // The filter that accepts everything matters: without one CLI11 returns just the subcommands
    // already parsed on this command line.
    return root_.get_subcommands([](const CLI::App*) { return true; });
  }

  const CLI::App* Section(const std::string& text, int number) const {
    if (text.back() != ']') Fail(number, "falta el ] de la sección: " + text);
    const std::string name = Trim(text.substr(1, text.size() - 2));
    std::vector<std::string> names;
    for (const CLI::App* sub : Subcommands()) {
      // check_name also matches aliases, which is how a Spanish section name finds its subcommand.
      if (sub->check_name(name)) return sub;
      names.push_back(sub->get_name());
      for (const std::string& alias : sub->get_aliases()) names.push_back(alias);
    }
    const std::string near = NearestName(name, names);
    Fail(number, "sección desconocida: [" + name + "]" +
                     (near.empty() ? " (use el nombre de un subcomando: [run], [serve]...)"
                                   : " (¿quiso decir [" + near + "]?)"));
    // Not reached, since Fail throws.
    return nullptr;
  }

  [[noreturn]] void UnknownKey(int number, const std::string& key,
                               const std::vector<const CLI::App*>& commands) const {
    std::vector<std::string> names;
    for (const CLI::App* c : commands) {
      for (const std::string& n : SettableNames(*c)) names.push_back(n);
    }
    const std::string near = NearestName(key, names);
    // A single command means that the key stood in a section, so the message names that
    // subcommand; otherwise it speaks of them all.
    const std::string whose = commands.size() == 1
                                  ? "el subcomando " + commands[0]->get_name() + " no tiene"
                                  : "ningún subcomando tiene";
    Fail(number, "clave desconocida: " + key + " (" + whose + " la opción --" + key +
                     (near.empty() ? ")" : "; ¿quiso decir " + near + "?)"));
  }

  [[noreturn]] void Fail(int number, const std::string& what) const {
    // ConfigError is one of CLI11's parse errors, so it leaves through the parse call like a wrong
    // argument would.
    throw CLI::ConfigError("archivo de configuración " + path_ + ", línea " +
                           std::to_string(number) + ": " + what);
  }

  // A reference, so subcommands and options are looked up when the file is read. The root owns
  // this reader through its formatter and must stay where it is in memory.
  const CLI::App& root_;
  // Used only in error messages; the text itself comes from the stream that CLI11 passes in.
  std::string path_;
  bool only_help_;
};

// The value of --conf on the command line ("--conf FILE" or "--conf=FILE"); false when none.
bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    // After a bare -- the rest are plain arguments, not options.
    if (a == "--") return false;
    if (a == "-h" || a == "--help" || a == "--version") return true;
  }
  return false;
}

bool ConfFromArgs(const std::vector<std::string>& args, std::string& path) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") return false;
    // A --conf that ends the line has no value to take and is passed over here. The first --conf
    // with a value wins.
    if (args[i] == "--conf" && i + 1 < args.size()) {
      path = args[i + 1];
      return true;
    }
    if (args[i].rfind("--conf=", 0) == 0) {
      // The prefix "--conf=" has 7 characters, so "--conf=a.conf" gives a.conf.
      path = args[i].substr(7);
      return true;
    }
  }
  return false;
}

}  // namespace

ConfigChoice ChooseConfigFile(const std::vector<std::string>& args) {
  ConfigChoice choice;
  choice.only_help = AsksForHelp(args);
  std::string named;
  // Names the source for the error message, and by staying null tells that nobody named a file.
  const char* from = nullptr;
  if (ConfFromArgs(args, named)) {
    from = "--conf";
  } else if (const char* env = std::getenv("TAVIR_CONF"); env != nullptr) {
    // Only the variable can turn the file off this way, and --conf is looked at first, so it still
    // works when TAVIR_CONF is empty.
    if (*env == '\0') return choice;  // set and empty: no file at all
    named = env;
    from = "TAVIR_CONF";
  }
  if (from != nullptr) {
    // A file that someone named must be readable, so failing here is an error; the system's file
    // below only earns a warning and the command goes on.
    if (const std::string why = Unreadable(named); !why.empty()) {
      choice.error = "el archivo de configuración " + named + " (de " + from + ") " + why;
    } else {
      choice.path = named;
    }
    return choice;
  }
  std::error_code ec;
  // The error code overload does not throw; a lookup that fails counts as no file.
  if (!std::filesystem::exists(kSystemConfigFile, ec)) return choice;
  if (const std::string why = Unreadable(kSystemConfigFile); !why.empty()) {
    choice.warning = std::string("Aviso: el archivo de configuración ") + kSystemConfigFile + " " +
                     why + "; se sigue sin él (TAVIR_CONF= lo deja de lado sin aviso)";
    return choice;
  }
  choice.path = kSystemConfigFile;
  return choice;
}

void UseConfigFile(CLI::App& root, const ConfigChoice& choice) {
  // The chosen path is the option's default, so a file named by the environment or after the
  // subcommand is read as well. An empty path means none.
  root.set_config("--conf", choice.path, kConfHelp)->type_name("ARCHIVO");
  root.allow_config_extras(CLI::config_extras_mode::error);
  root.config_formatter(std::make_shared<TavirConfig>(root, choice.path, choice.only_help));
  // Given after the subcommand, --conf is the subcommand's: read by ChooseConfigFile.
  for (CLI::App* sub : root.get_subcommands([](const CLI::App*) { return true; })) {
    // Not configurable, which keeps conf out of SettableNames: a configuration file cannot name
    // another one.
    sub->add_option("--conf", kConfHelp)->type_name("ARCHIVO")->configurable(false);
  }
}

}  // namespace tavir
