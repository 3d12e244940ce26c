/*
 * Lays out CLI11's help pages in Spanish, in two columns. CLI11 calls the overridden methods for
 * each option, positional argument and subcommand; those build a name and a description, Row pads
 * the name to the column and Wrapped breaks the description beneath it. Words that CLI11 supplies
 * itself, such as section titles, are translated through the labels that SpanishFormatter sets.
 */
#include "cli/help_format.h"

#include <CLI/CLI.hpp>
#include <initializer_list>
#include <sstream>
#include <utility>

#include "outside/base/text.h"

namespace tavir {
namespace {

// Both widths count characters, and the difference, 100 - 34 = 66, is the room for a description
// on each line.
constexpr std::size_t kNameColumn = 34;
constexpr std::size_t kLineWidth = 100;

// The description's words in lines that end before kLineWidth, each after the name column.
std::string Wrapped(const std::string& description) {
  std::string out, line;
  std::istringstream words(description);
  std::string word;
  const std::size_t room = kLineWidth - kNameColumn;
  while (words >> word) {
    // The 1 is the blank between words: after 60 characters a word of 5 still fits (66), one of 6
    // starts a new line. A word longer than the room is not split, as an empty line takes it
    // whole.
    if (!line.empty() && CharCount(line) + 1 + CharCount(word) > room) {
      out += line + "\n" + std::string(kNameColumn, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}

// "  name" padded to the name column (by characters), then the description.
std::string Row(const std::string& name, const std::string& description) {
  std::string row = "  " + name;
  const std::size_t chars = CharCount(row);
  if (description.empty()) return row + "\n";
  // The two leading blanks count too. At 33 characters one blank still separates the columns; from
  // 34 on the description starts on the next line.
  if (chars >= kNameColumn) {
    row += "\n" + std::string(kNameColumn, ' ');
  } else {
    row += std::string(kNameColumn - chars, ' ');
  }
  return row + Wrapped(description) + "\n";
}

class Spanish : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* opt, bool is_positional) const override {
    return Row(make_option_name(opt, is_positional) + make_option_opts(opt), make_option_desc(opt));
  }

  // Shows the short names and only the first long one; make_option_desc lists the others. With no
  // long name the last comma is dropped, so "-a,-b," becomes "-a,-b".
  std::string make_option_name(const CLI::Option* opt, bool is_positional) const override {
    if (is_positional) return OptionName(*opt);
    std::string name;
    for (const std::string& s : opt->get_snames()) name += "-" + s + ",";
    if (!opt->get_lnames().empty()) return name + "--" + opt->get_lnames().front();
    if (!name.empty()) name.pop_back();
    return name;
  }

  // The value's name and whether the option is required; what it excludes its description says.
  std::string make_option_opts(const CLI::Option* opt) const override {
    std::string opts;
    // A positional argument already shows its type name as its name, and a type size of 0 marks a
    // flag, which takes no value.
    if (!opt->get_positional() && opt->get_type_size() != 0 && !opt->get_type_name().empty()) {
      opts += " " + get_label(opt->get_type_name());
    }
    if (opt->get_required()) opts += " " + get_label("REQUIRED");
    return opts;
  }

  std::string make_option_desc(const CLI::Option* opt) const override {
    std::string desc = opt->get_description();
    const auto& longs = opt->get_lnames();
    if (longs.size() > 1) {
      desc += " (también";
      // Starts at 1 because the first long name is already in the name column: "--carpeta,--dir"
      // adds "(también --dir)".
      for (std::size_t i = 1; i < longs.size(); ++i) desc += (i > 1 ? ", --" : " --") + longs[i];
      desc += ")";
    }
    return desc;
  }

  std::string make_option_usage(const CLI::Option* opt) const override {
    const std::string name = OptionName(*opt);
    return opt->get_required() ? name : "[" + name + "]";
  }

  std::string make_subcommand(const CLI::App* sub) const override {
    return Row(sub->get_display_name(true), sub->get_description());
  }
};

}  // namespace

std::string OptionName(const CLI::Option& option) {
  if (!option.get_lnames().empty()) return "--" + option.get_lnames().front();
  if (!option.get_snames().empty()) return "-" + option.get_snames().front();
  const std::string type = option.get_type_name();
  // A positional argument without a type name falls back to the name it was declared with.
  return type.empty() ? option.get_name(true, false) : type;
}

// CLI11 asks its formatter for each label.
std::shared_ptr<CLI::Formatter> SpanishFormatter() {
  auto f = std::make_shared<Spanish>();
  // The keys must match CLI11's own English labels exactly, since it looks them up by that text. A
  // label not listed is shown as it is, which lets names like CARPETA through.
  for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Usage", "Uso"},
           {"OPTIONS", "OPCIONES"},
           {"SUBCOMMAND", "SUBCOMANDO"},
           {"SUBCOMMANDS", "SUBCOMANDOS"},
           {"REQUIRED", "(obligatorio)"},
           {"TEXT", "TEXTO"},
           {"INT", "NÚMERO"},
           {"UINT", "NÚMERO"},
           {"Excludes", "no junto con"},
           {"Needs", "Requiere"},
           {"Positionals", "Argumentos"},
           {"Env", "Variable"},
       }) {
    f->label(key, value);
  }
  f->column_width(kNameColumn);
  return f;
}

}  // namespace tavir
