#include "cli/tavir_cli.h"

#include <pwd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "cli/demo_command.h"
#include "cli/run_command.h"
#include "outside/db/database.h"
#include "outside/db/schema.h"

namespace tavir {
namespace {

int InitDb(const std::string& target) {
  std::string error;
  auto db = OpenDatabase(target, true, error);
  if (!db) {
    std::cerr << error << '\n';
    return 1;
  }
  if (Status e = CreateTables(*db); !e.ok()) {
    std::cerr << "No se pudieron crear las tablas en " << db->DisplayName() << ": " << e.text
              << '\n';
    return 1;
  }
  std::cout << "Tablas listas en " << db->DisplayName() << '\n';
  return 0;
}

std::string LoginName() {
  if (const char* user = std::getenv("USER"); user && *user) return user;
  if (struct passwd* pw = getpwuid(getuid())) return pw->pw_name;
  return "";
}

}  // namespace

int TavirMain(int argc, char** argv) {
  CLI::App cli{"TAVIR: Generacion Global de Rectroactivo (retroactive payroll run)", "tavir"};
  cli.set_version_flag("--version", std::string("tavir ") + TAVIR_VERSION);
  cli.require_subcommand(1);

  std::string init_db;
  auto* init = cli.add_subcommand("init-db", "Create every missing payroll table (keeps data)");
  init->add_option("--db", init_db, "SQLite file path (or sqlite:PATH) or postgresql:// URI")
      ->required();

  RunRequest run;
  run.usuario = LoginName();
  auto* r = cli.add_subcommand("run", "One retroactive run for a payroll period");
  r->add_option("--db", run.db, "SQLite file path (or sqlite:PATH) or postgresql:// URI")
      ->required();
  r->add_option("--tipo", run.tipo, "Payroll type")->required();
  r->add_option("--clase", run.clase, "Payroll class")->required();
  r->add_option("--ano", run.ano, "Payroll year")->required();
  r->add_option("--mes", run.mes, "Payroll month")->required();
  r->add_option("--prd", run.prd, "Payroll period")->required();
  r->add_option("--empresa", run.empresa, "Company shown in the report header");
  r->add_option("--usuario", run.usuario, "User shown in the report header (default: login)");
  r->add_option("--device", run.options.device.device,
                "preview | printer[=NAME] | disk=FILE | metafile=BASE");
  r->add_option("--copies", run.options.device.copies, "Number of copies")
      ->check(CLI::Range(1, 999));
  r->add_flag("--landscape", run.options.device.landscape, "Print in landscape");
  r->add_option("--font", run.options.device.font, "Report font FACE[:SIZE]");
  bool print = false, no_print = false;
  auto* print_flag =
      r->add_flag("--print", print, "Print after the preview when nobody can answer");
  r->add_flag("--no-print", no_print, "Do not print after the preview (default)")
      ->excludes(print_flag);
  r->add_option("--preview-dir", run.options.preview_dir, "Folder for the preview PDF and pages");
  r->add_option("--lines-csv", run.options.lines_csv, "Also write every printed line to FILE");
  r->add_flag("--dry-run", run.options.dry_run, "Run and report, writing nothing to the database");
  r->add_flag("--quiet", run.options.quiet, "No progress display");
  r->add_option("--record-reads", run.options.record_reads,
                "Also log every read of the run to FILE (the benchmark's read floor replays it)");

  DemoRequest demo;
  auto* d = cli.add_subcommand("demo", "Make a sample payroll database and run on it");
  d->add_option("--dir", demo.dir, "Folder for the demo database and report")
      ->default_val("./tavir-demo");
  d->add_option("--employees", demo.employees, "Employees in the sample payroll")
      ->check(CLI::Range(1, 10000000));
  d->add_flag("--quiet", demo.quiet, "No progress display");

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = cli.exit(e);
    return code == 0 ? 0 : 1;
  }
  if (*init) return InitDb(init_db);
  if (*r) {
    run.options.print_answer = print && !no_print;
    return RunCommand(run, std::cout, std::cerr);
  }
  if (*d) return DemoCommand(demo, std::cout, std::cerr);
  return 1;
}

}  // namespace tavir
