#include "cli/option_table.h"

#include <CLI/CLI.hpp>

namespace tavir {
namespace {

// The validator's name that carries an option's fixed values, after this prefix.
constexpr std::string_view kValuesPrefix = "valores-fijos:";

// A text on one line of the table: tabs become blanks, line breaks \n, backslashes \\.
std::string Field(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t' || c == '\r') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string Joined(const std::vector<std::string>& items, const std::string& with) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : with) + item;
  return out;
}

// The option's names, the primary long name first, then its other long names and its short ones.
std::string Names(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& l : option.get_lnames()) names.push_back("--" + l);
  for (const std::string& s : option.get_snames()) names.push_back("-" + s);
  return Joined(names, ",");
}

std::string ValuesOf(CLI::Option& option) {
  for (int i = 0;; ++i) {
    const CLI::Validator* v = nullptr;
    try {
      v = option.get_validator(i);
    } catch (const CLI::OptionNotFound&) {
      return "";
    }
    const std::string& name = v->get_name();
    if (name.rfind(kValuesPrefix, 0) == 0) return name.substr(kValuesPrefix.size());
  }
}

// The value's name as the help shows it: CLI11's own names in Spanish (TEXT is TEXTO).
std::string ValueName(const CLI::App& app, const CLI::Option& option) {
  if (option.get_type_size() == 0) return "";
  return app.get_formatter()->get_label(option.get_type_name());
}

void WriteOptions(const std::string& command, CLI::App& app, std::ostream& out) {
  for (CLI::Option* o : app.get_options([](const CLI::Option*) { return true; })) {
    if (o->get_group().empty()) continue;  // hidden from the help
    const std::string required = o->get_required() ? "1" : "0";
    if (o->get_positional()) {
      out << "argumento\t" << command << '\t' << Field(ValueName(app, *o)) << '\t' << required
          << '\t' << Field(o->get_description()) << '\n';
      continue;
    }
    const std::string value = ValueName(app, *o);
    out << "opcion\t" << command << '\t' << Names(*o) << '\t' << Field(value) << '\t' << required
        << '\t' << ValuesOf(*o) << '\t' << Field(o->get_description()) << '\n';
  }
}

}  // namespace

CLI::Option* FixedValues(CLI::Option* option, const std::vector<std::string>& values) {
  return option->check(CLI::Validator([](const std::string&) { return std::string(); }, "",
                                      std::string(kValuesPrefix) + Joined(values, "|")));
}

void WriteOptionTable(CLI::App& root, std::ostream& out) {
  out << "tavir\t" << TAVIR_VERSION << '\t' << Field(root.get_description()) << '\t'
      << Field(root.get_footer()) << '\n';
  WriteOptions("tavir", root, out);
  for (CLI::App* sub : root.get_subcommands([](const CLI::App*) { return true; })) {
    out << "subcomando\t" << sub->get_name() << '\t' << Joined(sub->get_aliases(), ",") << '\t'
        << Field(sub->get_description()) << '\t' << Field(sub->get_footer()) << '\n';
    WriteOptions(sub->get_name(), *sub, out);
  }
}

}  // namespace tavir
