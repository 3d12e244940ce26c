/*
 * Builds the CLI11 parser from the subcommand table, parses the arguments and runs the action of
 * the subcommand that was named. Each row's options are registered first and its action kept; the
 * configuration file is then attached, since that must precede the parse. Actions run only after a
 * successful parse, when their options hold values.
 */
#include "cli/tavir_cli.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <utility>
#include <vector>

#include "cli/command_help.h"
#include "cli/config_file.h"
#include "cli/help_format.h"
#include "cli/option_table.h"
#include "cli/parse_errors.h"
#include "cli/subcommands.h"

namespace tavir {
namespace {

void SpanishHelpFlag(CLI::App& app) {
  app.set_help_flag("-h,--help", "Muestra esta ayuda y termina");
}

int Mistake(const std::string& said) {
  std::cerr << "tavir: " << said
            << "\nUse tavir --help (o tavir SUBCOMANDO --help) para ver las opciones.\n";
  return 1;
}

}  // namespace

int TavirMain(int argc, char** argv) {
  // Drops the program name; with argc 0 the range is empty.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  CLI::App cli{"TAVIR: Generación Global de Rectroactivo (retroactivo de la nómina)", "tavir"};
  // The formatter and option defaults are set before the loop because CLI11 copies them into a
  // subcommand when it is created.
  cli.formatter(SpanishFormatter());
  cli.option_defaults()->group("Opciones");
  SpanishHelpFlag(cli);
  cli.set_version_flag("--version", std::string("tavir ") + TAVIR_VERSION,
                       "Muestra la versión y termina");
  cli.require_subcommand(1);
  cli.footer(kExitStatuses);

  std::vector<std::pair<CLI::App*, CommandAction>> commands;
  for (const Subcommand& s : Subcommands()) {
    CLI::App* command = cli.add_subcommand(s.name, s.summary);
    command->alias(s.alias);
    command->group("Subcomandos");
    SpanishHelpFlag(*command);
    command->footer(kExitStatuses);
    commands.emplace_back(command, s.add(*command));
  }
  if (args.size() == 1 && args[0] == kOptionTableFlag) {
    UseConfigFile(cli, ConfigChoice{});
    WriteOptionTable(cli, std::cout);
    return 0;
  }
  const ConfigChoice conf = ChooseConfigFile(args);
  if (!conf.error.empty()) return Mistake(conf.error);
  if (!conf.warning.empty()) std::cerr << conf.warning << '\n';
  UseConfigFile(cli, conf);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // Success derives from ParseError, so it must be caught first, or asking for help would end as
    // a mistake with status 1.
    return cli.exit(e);  // help or version, on standard output
  } catch (const CLI::ParseError& e) {
    return Mistake(ParseErrorMessage(cli, e, args));
  }
  for (const auto& [command, action] : commands) {
    if (command->parsed()) return action(std::cout, std::cerr);
  }
  // Reached only if no subcommand was parsed, which require_subcommand(1) already turns into a
  // parse error.
  return 1;
}

}  // namespace tavir
